#pragma once
// Everything an OS backend of platform/ supplies, in one list: a backend is a
// folder (platform/linux/, platform/win32/) whose sources define each type
// and function below, and nothing here is defined twice. The portable
// headers named in each group give the full contract their callers rely on;
// a line here says what it comes to. The portable sources of platform/ are
// built on top (opening by name, the port list, error texts); CMake adds a
// backend's folder when VESK_PLATFORM names it (cmake/Platform.cmake).
// Included by the backends' sources and by serial_device.cpp, which opens
// through PortOpenTarget and OpenExclusively.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/bounded_file.h"
#include "platform/desktop_files.h"
#include "platform/device_access.h"
#include "platform/event.h"
#include "platform/output_file.h"
#include "platform/port_list.h"
#include "platform/port_names.h"
#include "platform/port_watch.h"
#include "platform/private_files.h"
#include "platform/serial_device.h"
#include "platform/stop_requests.h"
#include "platform/system_error.h"

namespace platform {

// The types whose insides only the backend knows (a <os>/handles.h):
//   struct Event;               a manual-reset event the receive thread can wait on
//   struct SerialDevice;        an open serial device, usable from two threads at once
//   struct OutputFile::Target;  what OutputFile::Open found at the path
//   struct PrivateDirectory;    a directory opened, and checked, for kept records

// --- Events (event.h) ---
template <>
void BackendRelease<Event>::operator()(Event* event) const noexcept;  // closes the event
Result<EventHandle> MakeEvent();                                      // new, not signalled
Error SignalEvent(Event& event);                                      // stays signalled; any thread
bool IsSignalled(const Event& event);                                 // without waiting

// --- Serial devices (serial_device.h) ---
// Where port n leads: the name handed to the system and the label of every
// error text; nullopt when it leads to no device.
struct PortTarget {
  std::string path;
  std::string label;
};
std::optional<PortTarget> PortOpenTarget(std::uint32_t n);
// Opens `path` exclusively (kBusy for a second opener, root and this program
// included), with every check of the backend; errors name `label`.
Result<SerialHandle> OpenExclusively(const std::string& path, const std::string& label);
// Closes the device, gives up the hold and puts back the line it found.
template <>
void BackendRelease<SerialDevice>::operator()(SerialDevice* device) const noexcept;
const std::string& DeviceLabel(const SerialDevice& device);  // the label OpenExclusively got
bool IsVirtualLine(const SerialDevice& device);              // a pseudo-terminal; false where unknown
// 8 data bits, the setting's rate and parity, 1 stop bit, no flow control, DTR and RTS off.
Error SetLine(SerialDevice& device, const LineSetting& setting);
Error Purge(SerialDevice& device, Queue queue);          // drops unread input / unsent output
Result<std::size_t> BytesWaiting(SerialDevice& device);  // received, not yet read
// Never waits; kHungUp once the line has ended.
Result<std::size_t> ReadWaiting(SerialDevice& device, std::span<std::uint8_t> buffer);
// One bounded write attempt, ended early by `cancel`.
Result<std::size_t> WriteAttempt(SerialDevice& device, std::span<const std::uint8_t> data,
                                 std::chrono::milliseconds timeout, const Event* cancel);
// Sleeps until input, hang-up or the stop event: no time-out, no spinning.
Result<WaitOutcome> WaitForInputOrStop(SerialDevice* port, const Event* stop);

// --- Port names (port_names.h, port_list.h) ---
std::optional<std::string> ResolvePortName(const std::string& name);  // the device "COM<n>" leads to
std::string DescribePort(std::uint32_t n);                            // tooltip: device and hardware
bool PortVanished(std::uint32_t n);                                   // known gone, without opening it
std::string PortDirectoryProblem();  // why port names are not trusted; "" when none
UsbDescription DescribeUsbDevice(const std::string& device);  // what the device database knows
// A thread that calls `changed` when ports may have come or gone (port_watch.h).
template <>
void BackendRelease<PortWatch>::operator()(PortWatch* watch) const noexcept;
Result<PortWatchHandle> WatchPorts(std::function<void()> changed);

// --- Device permissions (device_access.h) ---
Result<DeviceAccess> InspectDeviceAccess(const std::string& device);  // owner, group, mode vs. us

// --- Files (bounded_file.h, output_file.h, desktop_files.h, private_files.h) ---
// Whole small file, opened once, read within `limit` and `patience`.
Result<BoundedText> ReadBoundedFile(const std::string& path, std::size_t limit,
                                    std::chrono::milliseconds patience);
Result<BoundedText> ReadBoundedStandardInput(std::size_t limit, std::chrono::milliseconds patience);
// Also OutputFile::Open, OutputFile::WriteWhole and ~OutputFile: a file
// replaced whole or not at all, a stream written as it is.
std::vector<std::string> SkinFontFiles();               // fonts the skin loads itself
std::string BuildMachinePath(const std::string& path);  // a build-tree path as this program sees it
// Kept records (private_files.h): this user's state directory, and private
// directories (the type PrivateDirectory and its release) and new files made there.
Result<StateDirectory> UserStateDirectory();
Result<PrivateDirectoryHandle> OpenPrivateDirectory(const std::string& directory,
                                                    const std::string& base);
std::size_t LongestName(const PrivateDirectory& directory);
Result<std::string> WriteNewPrivateFile(PrivateDirectory& directory, const std::string& stem,
                                        const std::string& suffix, std::string_view text);

// --- Stop requests (stop_requests.h) ---
void CatchStopRequests();   // a stop request is recorded instead of ending the process
std::string StopRequest();  // the first request, as the system names it; "" while none
void IgnoreBrokenPipes();   // a write to a gone reader fails instead of ending the process

// --- System errors (system_error.h) ---
std::span<const SystemErrorMeaning> SystemErrorMeanings();  // which numbers mean which ErrorCode
std::string SystemErrorText(int systemError);               // the system's own words for a number

}  // namespace platform
