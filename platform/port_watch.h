#pragma once
// Tells when serial ports may have come or gone, so a list of ports can be
// kept up to date without probing every port on a timer. On Linux: the
// system's device events for tty devices (udev) and changes to the links of
// the port directory (an emulated module starting or ending). On Windows:
// the system's list of serial ports, looked at once a second. What changed
// is not said: the caller looks again at the ports it cares about.

#include <functional>

#include "platform/backend_handle.h"
#include "platform/error.h"

namespace platform {

struct PortWatch;  // defined by the OS backend
// Stops the watch: once it returns, `changed` is not called again.
template <>
void BackendRelease<PortWatch>::operator()(PortWatch* watch) const noexcept;

using PortWatchHandle = BackendHandle<PortWatch>;

// Starts watching. `changed` is called on the watch's own thread, at least
// once after each change (a burst of changes may give one call or several).
// An error when there is nothing this system lets us watch.
Result<PortWatchHandle> WatchPorts(std::function<void()> changed);

}  // namespace platform
