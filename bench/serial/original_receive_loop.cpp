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
    lastError_ = opened.error.text;
    return 0;
  }
  comm_ = std::move(opened.value);
  platform::Purge(*comm_, platform::Queue::kBoth);
  const platform::Result<platform::Parity> setting = platform::ParityOfCode(parity);
  platform::Error set = setting.ok() ? platform::SetLine(*comm_, {baud, setting.value}) : setting.error;
  if (!set.ok()) {
    comm_.reset();
    lastError_ = set.text;
    return 0;
  }
  return StartThread();
}

int OriginalReceiveLoop::Close() {
  if (comm_) StopThread();
  comm_.reset();
  return 1;
}

bool OriginalReceiveLoop::WaitUntilPolling(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!polling_.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int OriginalReceiveLoop::StartThread() {
  if (!comm_) return 0;
  platform::Result<platform::EventHandle> stop = platform::MakeEvent();
  if (!stop.ok()) {
    lastError_ = stop.error.text;
    return 0;
  }
  stopEvent_ = std::move(stop.value);
  polling_ = false;
  // Returns at once; the thread's own purge comes whenever it starts.
  thread_ = std::thread([this] { ThreadProc(this); });
  return 1;
}

int OriginalReceiveLoop::StopThread() {
  if (stopEvent_) platform::SignalEvent(*stopEvent_);
  // The fixed grace in which the thread is trusted to end by itself.
  std::this_thread::sleep_for(kStopGrace);
  // It has long ended when idle; the join only keeps std::thread content.
  if (thread_.joinable()) thread_.join();
  stopEvent_.reset();
  return 1;
}

int OriginalReceiveLoop::ThreadProc(OriginalReceiveLoop* self) {
  if (!self->comm_) return -1;
  platform::SerialDevice& port = *self->comm_;
  platform::Purge(port, platform::Queue::kBoth);
  self->polling_ = true;
  std::array<std::uint8_t, kReadSize> buffer{};
  for (;;) {
    // The wait on {stop, run}: the run event is always signalled, so it
    // returns at once, telling only whether stop was asked.
    if (platform::IsSignalled(*self->stopEvent_)) return 5;
    platform::Result<std::size_t> waiting = platform::BytesWaiting(port);
    if (!waiting.ok() || waiting.value == 0) continue;
    const std::size_t want = std::min(waiting.value, buffer.size());
    platform::Result<std::size_t> got = platform::ReadWaiting(port, std::span(buffer.data(), want));
    if (!got.ok()) continue;
    for (std::size_t i = 0; i < got.value; ++i) self->OnReceiveChar(buffer[i]);
  }
}

}  // namespace bench
