#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/line_settings.h"
#include "platform/port_names.h"
#include "platform/serial_device.h"
#include "platform/backend.h"
#include "platform/system_error.h"
#include "platform/win32/handles.h"

namespace platform {
namespace {

constexpr DWORD kQueueSize = 1024;      // driver input and output queues asked for
constexpr DWORD kLineEventMask = 0x69;  // EV_RXCHAR | EV_CTS | EV_RLSD | EV_BREAK
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;
constexpr DWORD kReadWaitMs = 1000;  // a read of bytes already queued never needs more

Error LastError(const std::string& where) {
  return ErrorFromSystem(static_cast<int>(::GetLastError()), where);
}

// The device-control record of the line settings: 8 data bits, 1 stop bit,
// no flow control, DTR and RTS held off, parity checked when there is one.
// XonChar and XoffChar are 0x13 and 0x19, not the usual 0x11 and 0x13; with
// software flow control off they never act on the line.
DCB LineRecord(const LineSetting& setting) {
  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = static_cast<DWORD>(setting.baud);
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.XonLim = 2;
  dcb.XoffLim = 4;
  dcb.ByteSize = 8;
  switch (setting.parity) {
    case Parity::kNone:
      dcb.Parity = NOPARITY;
      break;
    case Parity::kOdd:
      dcb.Parity = ODDPARITY;
      break;
    case Parity::kEven:
      dcb.Parity = EVENPARITY;
      break;
  }
  dcb.StopBits = ONESTOPBIT;
  dcb.XonChar = 0x13;
  dcb.XoffChar = 0x19;
  return dcb;
}

// How an overlapped operation ended: the count it transferred, whether it
// was cancelled or purged, or its error.
struct OperationEnd {
  std::size_t count = 0;
  bool aborted = false;
  Error error;
};

// Waits for an overlapped operation started on `device` to end, cancelling it
// first when `cancel`.
OperationEnd FinishOperation(SerialDevice& device, OVERLAPPED& record, bool cancel) {
  if (cancel) ::CancelIoEx(device.handle, &record);  // fails harmlessly when it has ended
  DWORD count = 0;
  OperationEnd end;
  if (::GetOverlappedResult(device.handle, &record, &count, TRUE) == 0) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_OPERATION_ABORTED) {
      end.aborted = true;
    } else {
      end.error = ErrorFromSystem(static_cast<int>(error), device.label);
    }
  }
  end.count = count;
  return end;
}

// Ends the pending one-byte read once its event is signalled (with `cancel`,
// at once) and holds its byte. false when the line is gone: with no read
// time-outs a read ends without its byte only when cancelled or purged, or
// when the device has failed. Call with readLock held.
bool CollectRead(SerialDevice& device, bool cancel) {
  const OperationEnd end = FinishOperation(device, device.readRecord, cancel);
  device.readPending = false;
  if (end.count == 1) device.holdsByte = true;
  return end.error.ok() && (end.count == 1 || end.aborted || cancel);
}

}  // namespace

template <>
void BackendRelease<SerialDevice>::operator()(SerialDevice* device) const noexcept {
  if (device == nullptr) return;
  if (device->handle != INVALID_HANDLE_VALUE) {
    // Nothing may still complete into the records once they are gone.
    {
      std::lock_guard guard(device->readLock);
      if (device->readPending) CollectRead(*device, true);
    }
    ::CloseHandle(device->handle);
  }
  if (device->readDone != nullptr) ::CloseHandle(device->readDone);
  if (device->writeDone != nullptr) ::CloseHandle(device->writeDone);
  delete device;
}

// Opens `systemName` ("COM5", "\\.\COM10") exclusively for overlapped I/O and
// makes it ready for the transport; errors are prefixed with `label`.
Result<SerialHandle> OpenExclusively(const std::string& systemName, const std::string& label) {
  SerialHandle device(new SerialDevice);
  device->label = label;

  // Share mode 0: nobody else gets the port while we hold it, this program
  // included, and we get no port somebody else holds.
  device->handle = ::CreateFileA(systemName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (device->handle == INVALID_HANDLE_VALUE) return {{}, LastError(device->label)};

  // A name may lead to any device; only one that has a line state is a port.
  DCB current;
  std::memset(&current, 0, sizeof current);
  current.DCBlength = sizeof current;
  if (::GetFileType(device->handle) != FILE_TYPE_CHAR || ::GetCommState(device->handle, &current) == 0) {
    return {{}, MakeError(ErrorCode::kNotSerialPort, device->label, "not a serial port")};
  }

  device->readDone = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  device->writeDone = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (device->readDone == nullptr || device->writeDone == nullptr) {
    return {{}, LastError(device->label)};
  }

  // No time-outs of the driver's own: a read waits until its bytes have come,
  // a write until its bytes are sent. Nothing waits for line events; the mask
  // is set as the module's tools always set it.
  COMMTIMEOUTS none{};
  if (::SetCommMask(device->handle, kLineEventMask) == 0 ||
      ::SetCommTimeouts(device->handle, &none) == 0 ||
      ::SetupComm(device->handle, kQueueSize, kQueueSize) == 0) {
    return {{}, LastError(device->label)};
  }
  return {std::move(device), {}};
}

// COM<n> is the system's own port; errors name it as the system does.
std::optional<PortTarget> PortOpenTarget(std::uint32_t n) {
  return PortTarget{PortName(n), ShortPortName(n)};
}

// The driver takes any positive rate.
std::vector<std::int32_t> UsableBaudRates() { return {}; }

const std::string& DeviceLabel(const SerialDevice& device) { return device.label; }

// Windows cannot tell a virtual port driver from a real one.
bool IsVirtualLine(const SerialDevice&) { return false; }

Error SetLine(SerialDevice& device, const LineSetting& setting) {
  if (setting.baud <= 0) {
    return MakeError(ErrorCode::kSettingRefused, device.label,
                     "no line runs at " + std::to_string(setting.baud) + " baud");
  }
  DCB dcb = LineRecord(setting);
  if (::SetCommState(device.handle, &dcb) == 0) return LastError(device.label);
  return {};
}

Error Purge(SerialDevice& device, Queue queue) {
  DWORD flags = kPurgeAll;
  if (queue == Queue::kInput) flags = PURGE_RXCLEAR;
  if (queue == Queue::kOutput) flags = PURGE_TXCLEAR;
  if (queue != Queue::kOutput) {
    std::lock_guard guard(device.readLock);
    device.holdsByte = false;
  }
  if (::PurgeComm(device.handle, flags) == 0) return LastError(device.label);
  return {};
}

Result<std::size_t> BytesWaiting(SerialDevice& device) {
  DWORD errors = 0;
  COMSTAT status{};
  if (::ClearCommError(device.handle, &errors, &status) == 0) return {0, LastError(device.label)};
  std::lock_guard guard(device.readLock);
  return {status.cbInQue + (device.holdsByte ? 1U : 0U), {}};
}

Result<std::size_t> ReadWaiting(SerialDevice& device, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return {0, {}};
  std::lock_guard guard(device.readLock);
  std::size_t got = 0;
  if (device.holdsByte) {
    buffer[got++] = device.readByte;
    device.holdsByte = false;
  }
  // A read still in progress owns the record: nothing more to read now.
  if (device.readPending || got == buffer.size()) return {got, {}};

  DWORD errors = 0;
  COMSTAT status{};
  if (::ClearCommError(device.handle, &errors, &status) == 0) {
    return {got, got > 0 ? Error{} : LastError(device.label)};
  }
  const auto want = static_cast<DWORD>(std::min<std::size_t>(status.cbInQue, buffer.size() - got));
  if (want == 0) return {got, {}};

  // The bytes are queued already, so the read normally ends at once; one that
  // does not is given up after a while, and ends before the record is reused.
  device.readRecord = OVERLAPPED{};
  device.readRecord.hEvent = device.readDone;
  DWORD count = 0;
  if (::ReadFile(device.handle, buffer.data() + got, want, &count, &device.readRecord) != 0) {
    return {got + count, {}};
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_IO_PENDING) {
    return {got, got > 0 ? Error{} : ErrorFromSystem(static_cast<int>(error), device.label)};
  }
  const bool late = ::WaitForSingleObject(device.readDone, kReadWaitMs) != WAIT_OBJECT_0;
  const OperationEnd done = FinishOperation(device, device.readRecord, late);
  if (!done.error.ok() && got + done.count == 0) return {0, done.error};
  return {got + done.count, {}};
}

Result<std::size_t> WriteAttempt(SerialDevice& device, std::span<const std::uint8_t> data,
                                 std::chrono::milliseconds timeout, const Event* cancel) {
  if (data.empty()) return {0, {}};
  const auto cancelled = [&] {
    return Result<std::size_t>{
        0, MakeError(ErrorCode::kCancelled, device.label, "the port was closed during the write")};
  };
  if (cancel != nullptr && IsSignalled(*cancel)) return cancelled();
  std::lock_guard guard(device.writeLock);
  // A line error left standing could hold the transfer up; its report is not used.
  DWORD errors = 0;
  COMSTAT status{};
  ::ClearCommError(device.handle, &errors, &status);

  device.writeRecord = OVERLAPPED{};
  device.writeRecord.hEvent = device.writeDone;
  DWORD count = 0;
  const auto size = static_cast<DWORD>(std::min<std::size_t>(data.size(), MAXDWORD));
  if (::WriteFile(device.handle, data.data(), size, &count, &device.writeRecord) != 0) {
    return {count, {}};
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_IO_PENDING) return {0, ErrorFromSystem(static_cast<int>(error), device.label)};

  const auto waitMs = static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 0));
  const HANDLE handles[2] = {device.writeDone, cancel != nullptr ? cancel->handle : nullptr};
  const DWORD woke = ::WaitForMultipleObjects(cancel != nullptr ? 2 : 1, handles, FALSE, waitMs);
  const bool late = woke != WAIT_OBJECT_0;
  // A late or cancelled attempt is cancelled and waited for: nothing of it
  // stays in flight.
  const OperationEnd done = FinishOperation(device, device.writeRecord, late);
  if (!done.error.ok()) return {0, done.error};
  if (woke == WAIT_OBJECT_0 + 1 && done.count == 0) return cancelled();
  if (done.count == 0 && late) {
    return {0, MakeError(ErrorCode::kTimedOut, device.label,
                         "the line took no byte within " + std::to_string(timeout.count()) + " ms")};
  }
  return {done.count, {}};
}

Result<WaitOutcome> WaitForInputOrStop(SerialDevice* port, const Event* stop) {
  if (stop == nullptr || stop->handle == nullptr) {
    return {{}, MakeError(ErrorCode::kInvalidArgument, "wait", "no stop event")};
  }
  WaitOutcome outcome;
  if (port == nullptr) {
    if (::WaitForSingleObject(stop->handle, INFINITE) != WAIT_OBJECT_0) {
      return {{}, LastError("wait")};
    }
    outcome.stopSignalled = true;
    return {outcome, {}};
  }

  {
    std::lock_guard guard(port->readLock);
    if (!port->holdsByte && !port->readPending) {
      // One byte, pending until it comes: the wait below then sleeps until
      // input arrives or stop is asked, and never polls.
      port->readRecord = OVERLAPPED{};
      port->readRecord.hEvent = port->readDone;
      DWORD count = 0;
      if (::ReadFile(port->handle, &port->readByte, 1, &count, &port->readRecord) != 0) {
        port->holdsByte = count == 1;  // the event is signalled too: the wait returns at once
      } else if (::GetLastError() == ERROR_IO_PENDING) {
        port->readPending = true;
      } else {
        // A port that refuses reads is as good as gone.
        outcome.portReady = true;
        outcome.portHungUp = true;
      }
    }
  }
  if (outcome.portHungUp) {
    outcome.stopSignalled = IsSignalled(*stop);
    return {outcome, {}};
  }

  const HANDLE handles[2] = {stop->handle, port->readDone};
  bool holds = false;
  {
    std::lock_guard guard(port->readLock);
    holds = port->holdsByte;
  }
  const DWORD woke = ::WaitForMultipleObjects(holds ? 1 : 2, handles, FALSE, holds ? 0 : INFINITE);
  std::lock_guard guard(port->readLock);
  if (woke == WAIT_OBJECT_0) {
    // Stop wins, even over a byte that came at the same moment. The pending
    // read ends here, so nothing of this thread's is left in flight.
    outcome.stopSignalled = true;
    if (port->readPending) CollectRead(*port, true);
    return {outcome, {}};
  }
  if (holds && woke == WAIT_TIMEOUT) {
    outcome.portReady = true;
    return {outcome, {}};
  }
  if (woke != WAIT_OBJECT_0 + 1) return {{}, LastError("wait")};
  if (port->readPending) outcome.portHungUp = !CollectRead(*port, false);
  outcome.portReady = port->holdsByte || outcome.portHungUp;
  return {outcome, {}};
}

}  // namespace platform
