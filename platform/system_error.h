#pragma once
// The one place where an operating-system error number becomes one of our
// error codes. Used by the OS backends of platform/ only.

#include <string>

#include "platform/error.h"

namespace platform {

// `systemError` is the OS's error number (errno on POSIX); `where` names the
// object, e.g. "COM5 (/dev/ttyUSB4)". The text is "<where>: <system message>".
Error ErrorFromSystem(int systemError, const std::string& where);

}  // namespace platform
