#include "serial/CXSerial.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <system_error>

#include "platform/line_settings.h"
#include "platform/port_names.h"

namespace {

platform::Error NotOpen(std::uint32_t port) {
  return platform::MakeError(platform::ErrorCode::kInvalidArgument, platform::ShortPortName(port),
                             "the port is not open");
}

// Sets the line to the fixed interface's baud rate and parity code.
platform::Error SetLineByCode(platform::SerialDevice& device, std::int32_t baud, std::int32_t parity) {
  const platform::Result<platform::Parity> setting = platform::ParityOfCode(parity);
  if (!setting.ok()) {
    return platform::MakeError(setting.error.code, platform::DeviceLabel(device), setting.error.text);
  }
  return platform::SetLine(device, {baud, setting.value});
}

}  // namespace

CXSerial::CXSerial() { Init(); }

CXSerial::~CXSerial() { Close(); }

void CXSerial::Init() {
  m_hComm.reset();
  m_nPort = 1;
  m_nBaud = 9600;
  m_nParity = 0;
  m_hStopEvent.reset();
}

int CXSerial::IsOpen() const { return m_hComm != nullptr ? 1 : 0; }

const std::string& CXSerial::LastErrorText() const { return m_sLastError; }

platform::ErrorCode CXSerial::LastErrorCode() const { return m_lastErrorCode; }

int CXSerial::ThreadExitCode() const { return m_nThreadExit; }

bool CXSerial::HungUp() const { return m_bHungUp; }

std::string CXSerial::DeviceLabel() const {
  return m_hComm ? platform::DeviceLabel(*m_hComm) : std::string();
}

void CXSerial::OnHangUp() {}

void CXSerial::Fail(const platform::Error& error) {
  m_sLastError = error.text;
  m_lastErrorCode = error.code;
}

int CXSerial::Open(std::uint32_t port, std::int32_t baud, std::int32_t parity) {
  Close();
  m_nPort = port;
  m_nBaud = baud;
  m_nParity = parity;
  return TakeOpened(platform::OpenSerialPort(platform::PortName(port)), baud, parity);
}

int CXSerial::OpenDevice(const std::string& path, std::int32_t baud, std::int32_t parity) {
  Close();
  m_nPort = 0;  // no COM number leads here
  m_nBaud = baud;
  m_nParity = parity;
  return TakeOpened(platform::OpenSerialDevice(path), baud, parity);
}

int CXSerial::TakeOpened(platform::Result<platform::SerialHandle> opened, std::int32_t baud,
                         std::int32_t parity) {
  if (!opened.ok()) {
    Fail(opened.error);
    return 0;
  }
  platform::Result<platform::EventHandle> cancelWrite = platform::MakeEvent();
  if (!cancelWrite.ok()) {
    Fail(cancelWrite.error);
    return 0;
  }
  SetDevice(std::move(opened.value), std::move(cancelWrite.value));

  // Whatever the line held before it was ours is of no interest. A purge that
  // fails changes nothing the receive thread's own purge will not redo.
  platform::Purge(*m_hComm, platform::Queue::kBoth);

  // A port that refuses its settings is of no use half-open: close it again.
  if (platform::Error set = SetLineByCode(*m_hComm, baud, parity); !set.ok()) {
    SetDevice(nullptr, nullptr);
    Fail(set);
    return 0;
  }
  // Without a receive thread no reply could ever arrive: that is no open port.
  if (StartThread() == 0) {
    SetDevice(nullptr, nullptr);
    return 0;
  }
  m_sLastError.clear();
  m_lastErrorCode = platform::ErrorCode::kNone;
  return 1;
}

int CXSerial::Close() {
  if (IsOpen() == 0) return 1;
  // A Write waiting for a line that takes nothing would hold the lock for
  // seconds and then use a released device: end its wait first.
  if (m_hCancelWrite) platform::SignalEvent(*m_hCancelWrite);
  StopThread();
  SetDevice(nullptr, nullptr);
  return 1;
}

void CXSerial::SetDevice(platform::SerialHandle device, platform::EventHandle cancelWrite) {
  std::lock_guard guard(m_csWrite);
  m_hComm = std::move(device);
  m_hCancelWrite = std::move(cancelWrite);
  m_bHungUp = false;  // a new port, or none
}

int CXSerial::SetParams(std::int32_t baud, std::int32_t parity) {
  if (IsOpen() == 0) {
    Fail(NotOpen(m_nPort));
    return 0;
  }
  m_nParity = parity;
  if (platform::Error set = SetLineByCode(*m_hComm, baud, parity); !set.ok()) {
    Fail(set);
    return 0;
  }
  m_sLastError.clear();
  m_lastErrorCode = platform::ErrorCode::kNone;
  return 1;
}

int CXSerial::Config(std::uint32_t port, std::int32_t baud, std::int32_t parity) {
  m_nParity = parity;
  if (IsOpen() != 0 && port == m_nPort) return SetParams(baud, parity);
  return Open(port, baud, parity);
}

int CXSerial::Write(const void* data, std::uint32_t len) { return Send(data, len, std::nullopt); }

int CXSerial::WriteWithin(const void* data, std::uint32_t len, std::chrono::milliseconds timeout) {
  return Send(data, len, timeout);
}

int CXSerial::Send(const void* data, std::uint32_t len,
                   std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  // Without a timeout only the attempts bound the write.
  const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  std::lock_guard guard(m_csWrite);
  if (IsOpen() == 0) {
    Fail(NotOpen(m_nPort));
    return 0;
  }
  if (data == nullptr && len > 0) {
    Fail(platform::MakeError(platform::ErrorCode::kInvalidArgument, platform::DeviceLabel(*m_hComm),
                             "no bytes to send"));
    return 0;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint32_t sent = 0;
  int idleAttempts = 0;  // attempts in a row that sent nothing
  do {
    const std::uint32_t chunk = std::min(len - sent, kChunkSize);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const auto wait =
        std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(kWriteWaitMs));
    platform::Result<std::size_t> put =
        platform::WriteAttempt(*m_hComm, std::span(bytes + sent, chunk), wait, m_hCancelWrite.get());
    const bool progress = put.ok() && (put.value > 0 || chunk == 0);
    if (progress) {
      // The attempt is over when it returns: nothing of it is still in flight.
      sent += static_cast<std::uint32_t>(put.value);
      idleAttempts = 0;
    } else if (put.error.code == platform::ErrorCode::kCancelled ||
               put.error.code == platform::ErrorCode::kHungUp) {
      // Close waits for us, or the line has gone: no further attempt.
      if (put.error.code == platform::ErrorCode::kHungUp) m_bHungUp = true;
      Fail(put.error);
      return 0;
    } else if (put.error.code == platform::ErrorCode::kTimedOut) {
      // The line took nothing for a whole attempt: drop what is queued and
      // offer the same chunk again.
      platform::Purge(*m_hComm, platform::Queue::kOutput);
    }
    if (sent < len && Clock::now() >= deadline) {
      const std::string took =
          sent == 0 ? "no byte"
                    : "only " + std::to_string(sent) + " of " + std::to_string(len) + " bytes";
      Fail(platform::MakeError(platform::ErrorCode::kTimedOut, platform::DeviceLabel(*m_hComm),
                               "the line took " + took + " within " + std::to_string(timeout->count()) +
                                   " ms"));
      return 0;
    }
    if (!progress && ++idleAttempts >= kMaxIdleAttempts) {
      Fail(put.ok() ? platform::MakeError(platform::ErrorCode::kOther, platform::DeviceLabel(*m_hComm),
                                          "the line takes no bytes")
                    : put.error);
      return 0;
    }
  } while (sent < len);
  m_sLastError.clear();
  m_lastErrorCode = platform::ErrorCode::kNone;
  return 1;
}

int CXSerial::StartThread() {
  if (IsOpen() == 0) return 0;
  if (m_hThread.joinable()) StopThread();  // an ended thread is still to be joined
  platform::Result<platform::EventHandle> stop = platform::MakeEvent();
  if (!stop.ok()) {
    Fail(stop.error);
    return 0;
  }
  m_hStopEvent = std::move(stop.value);
  {
    std::lock_guard guard(m_listenLock);
    m_bListening = false;
  }
  try {
    m_hThread = std::thread([this] { m_nThreadExit = ThreadProc(this); });
  } catch (const std::system_error& e) {
    m_hStopEvent.reset();
    Fail(platform::MakeError(platform::ErrorCode::kOther, platform::DeviceLabel(*m_hComm),
                             std::string("the receive thread could not start: ") + e.what()));
    return 0;
  }
  // Until the thread's purge is done, a reply to a request sent right after
  // Open, or the request itself, could still be thrown away by it.
  // A mutex and condition rather than std::atomic::wait, whose wake-up the
  // MinGW runtime can lose.
  std::unique_lock guard(m_listenLock);
  m_listenChanged.wait(guard, [this] { return m_bListening; });
  return 1;
}

int CXSerial::StopThread() {
  // Once signalled the event stays so; the thread sees it at its next wait,
  // which comes after at most one read and its hand-over.
  if (m_hStopEvent) platform::SignalEvent(*m_hStopEvent);
  if (m_hThread.joinable()) m_hThread.join();
  m_hStopEvent.reset();
  return 1;
}

int CXSerial::ThreadProc(CXSerial* self) {
  // Whatever the way out, StartThread must not wait for ever.
  struct Listening {
    CXSerial& serial;
    void Now() {
      std::lock_guard guard(serial.m_listenLock);
      serial.m_bListening = true;
      serial.m_listenChanged.notify_all();
    }
    ~Listening() { Now(); }
  } listening{*self};

  if (!self->m_hComm) return kExitNotOpen;
  platform::SerialDevice& port = *self->m_hComm;
  platform::Purge(port, platform::Queue::kBoth);
  listening.Now();

  std::array<std::uint8_t, kChunkSize> buffer{};
  // Once the line has hung up (adapter pulled, far side gone) it stays
  // readable for ever with nothing to read: stop watching it, or the thread
  // would spin. From then on only the stop event matters.
  bool watchPort = true;
  auto lineEnded = [&] {
    watchPort = false;
    self->m_bHungUp = true;
    self->OnHangUp();
  };
  for (;;) {
    platform::Result<platform::WaitOutcome> woke =
        platform::WaitForInputOrStop(watchPort ? &port : nullptr, self->m_hStopEvent.get());
    if (!woke.ok()) return kExitWaitFailed;
    if (woke.value.stopSignalled) return kExitStopped;
    if (!woke.value.portReady) continue;

    platform::Result<std::size_t> waiting = platform::BytesWaiting(port);
    if (!waiting.ok() || (waiting.value == 0 && woke.value.portHungUp)) {
      lineEnded();
      continue;
    }
    if (waiting.value == 0) continue;
    const std::size_t want = std::min(waiting.value, buffer.size());
    platform::Result<std::size_t> got = platform::ReadWaiting(port, std::span(buffer.data(), want));
    if (!got.ok()) {
      lineEnded();
      continue;
    }
    for (std::size_t i = 0; i < got.value; ++i) self->OnReceiveChar(buffer[i]);
  }
}

int PortExists(std::uint32_t n) { return ProbePort(n).ok() ? 1 : 0; }

platform::Error ProbePort(std::uint32_t n) {
  // Held only for the moment of the probe.
  return platform::OpenSerialPort(platform::PortName(n)).error;
}
