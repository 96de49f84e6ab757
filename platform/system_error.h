#pragma once
// The one place where an operating-system error number becomes one of our
// error codes. Used by the OS backends of platform/ only.

#include <string>

#include "platform/error.h"

namespace platform {

// `systemError` is the OS's error number (errno on POSIX); `where` names the
// object, e.g. "COM5 (/dev/ttyUSB4)". The text is "<where>: <system message>".
// A failure without a number (0) is still a failure: kOther, "unknown failure".
Error ErrorFromSystem(int systemError, const std::string& where);

// Supplied by each OS backend (system_error_<os>.cpp) for ErrorFromSystem:
// our code for a non-zero error number (kOther where none fits), and the
// system's own words for it.
ErrorCode SystemErrorCode(int systemError);
std::string SystemErrorText(int systemError);

}  // namespace platform
