#include "bench/serial/original_receive_loop.h"

#include <array>
#include <span>

#include "platform/port_names.h"

namespace bench {

OriginalReceiveLoop::~OriginalReceiveLoop() { Close(); }

int OriginalReceiveLoop::Open(std::uint32_t port, std::int32_t baud, std::int32_t parity) {
  Close();
  platform::Result<platform::SerialHandle> opened = platform::OpenSerialPort(platform::PortName(port));
  if (!opened.ok()) {
    m_lastError = opened.error.text;
    return 0;
  }
  m_comm = std::move(opened.value);
  platform::Purge(*m_comm, platform::Queue::kBoth);
  const platform::Result<platform::Parity> setting = platform::ParityOfCode(parity);
  platform::Error set = setting.ok() ? platform::SetLine(*m_comm, {baud, setting.value}) : setting.error;
  if (!set.ok()) {
    m_comm.reset();
    m_lastError = set.text;
    return 0;
  }
  return StartThread();
}

int OriginalReceiveLoop::Close() {
  if (m_comm) StopThread();
  m_comm.reset();
  return 1;
}

bool OriginalReceiveLoop::WaitUntilPolling(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!m_polling.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int OriginalReceiveLoop::StartThread() {
  if (!m_comm) return 0;
  platform::Result<platform::EventHandle> stop = platform::MakeEvent();
  if (!stop.ok()) {
    m_lastError = stop.error.text;
    return 0;
  }
  m_stopEvent = std::move(stop.value);
  m_polling = false;
  // Returns at once; the thread's own purge comes whenever it starts.
  m_thread = std::thread([this] { ThreadProc(this); });
  return 1;
}

int OriginalReceiveLoop::StopThread() {
  if (m_stopEvent) platform::SignalEvent(*m_stopEvent);
  // The fixed grace in which the thread is trusted to end by itself.
  std::this_thread::sleep_for(kStopGrace);
  // It has long ended when idle; the join only keeps std::thread content.
  if (m_thread.joinable()) m_thread.join();
  m_stopEvent.reset();
  return 1;
}

int OriginalReceiveLoop::ThreadProc(OriginalReceiveLoop* self) {
  if (!self->m_comm) return -1;
  platform::SerialDevice& port = *self->m_comm;
  platform::Purge(port, platform::Queue::kBoth);
  self->m_polling = true;
  std::array<std::uint8_t, kReadSize> buffer{};
  for (;;) {
    // The wait on {stop, run}: the run event is always signalled, so it
    // returns at once, telling only whether stop was asked.
    if (platform::IsSignalled(*self->m_stopEvent)) return 5;
    platform::Result<std::size_t> waiting = platform::BytesWaiting(port);
    if (!waiting.ok() || waiting.value == 0) continue;
    const std::size_t want = std::min(waiting.value, buffer.size());
    platform::Result<std::size_t> got = platform::ReadWaiting(port, std::span(buffer.data(), want));
    if (!got.ok()) continue;
    for (std::size_t i = 0; i < got.value; ++i) self->OnReceiveChar(buffer[i]);
  }
}

}  // namespace bench
