#pragma once
// One serial device, opened exclusively by its port name ("COM5", "\\.\COM10"),
// and the few operations the serial transport needs on it. Every operation
// is safe to call from two threads at once (the receive thread reads and
// waits while the window thread writes); the handle itself must not be
// released while another thread still uses it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/error.h"
#include "platform/event.h"
#include "platform/line_settings.h"

namespace platform {

struct SerialDevice;  // defined by the OS backend
// Closes the device and gives up the exclusive hold.
template <>
void BackendRelease<SerialDevice>::operator()(SerialDevice* device) const noexcept;

using SerialHandle = BackendHandle<SerialDevice>;

// Opens the device the port name leads to, for reading and writing, without
// making it the controlling terminal, never blocking, and exclusively: a
// second opener fails with kBusy, also when it runs as root and also when it
// is this program. Nothing about the line is changed yet.
Result<SerialHandle> OpenSerialPort(const std::string& portName);

// Opens the device at `path` ("/dev/ttyUSB0", "/dev/serial/by-id/...") with
// the same checks and the same exclusive hold as OpenSerialPort; errors and
// DeviceLabel name it by that path.
Result<SerialHandle> OpenSerialDevice(const std::string& path);

// "COM5 (/dev/ttyUSB4)": how errors and descriptions name the device.
const std::string& DeviceLabel(const SerialDevice& device);

// Whether the device is a virtual line (a pseudo-terminal), which has no
// baud rate, parity or modem lines of its own.
bool IsVirtualLine(const SerialDevice& device);

// Sets baud rate and parity with 8 data bits, 1 stop bit and no flow
// control, and drops DTR and RTS. kSettingRefused when the system cannot
// express the rate or the device does not take a setting. A virtual line
// takes every rate and parity the system can express.
Error SetLine(SerialDevice& device, const LineSetting& setting);

enum class Queue { kInput, kOutput, kBoth };

// Empties the queue(s): received bytes not yet read, bytes written but not
// yet sent. A virtual line has no output queue of its own: what was written
// is already with the far side, as on a wire, so purging output leaves it.
Error Purge(SerialDevice& device, Queue queue);

// The number of received bytes waiting to be read.
Result<std::size_t> BytesWaiting(SerialDevice& device);

// Reads what is waiting, up to buffer.size() bytes, without waiting; 0 when
// nothing is. kHungUp when the line has ended.
Result<std::size_t> ReadWaiting(SerialDevice& device, std::span<std::uint8_t> buffer);

// One write attempt: waits up to `timeout` for the device to take bytes,
// then hands over as many of `data` as it takes at once (possibly fewer than
// all). kTimedOut when it took none within the time; kCancelled as soon as
// `cancel` (when given) is signalled, before or during the wait. Nothing of
// the attempt is still in progress when it returns. An empty `data` returns 0
// at once.
Result<std::size_t> WriteAttempt(SerialDevice& device, std::span<const std::uint8_t> data,
                                 std::chrono::milliseconds timeout, const Event* cancel = nullptr);

struct WaitOutcome {
  bool stopSignalled = false;  // the stop event is signalled
  bool portReady = false;      // bytes wait, or the port reports hang-up/error
  bool portHungUp = false;     // the port reports hang-up or error
};

// Blocks, without a time-out and without using the processor, until the stop
// event is signalled or `port` has bytes to read or reports a hang-up or
// error. A null `port` waits for the stop event alone. Fails (with
// kInvalidArgument) when `stop` is null or a handle is not usable.
Result<WaitOutcome> WaitForInputOrStop(SerialDevice* port, const Event* stop);

}  // namespace platform
