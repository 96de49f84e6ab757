#pragma once
// The one place where an operating-system error number becomes one of our
// error codes. Used by the OS backends of platform/ only.

#include <initializer_list>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

// `systemError` is the OS's error number (errno on POSIX); `where` names the
// object, e.g. "COM5 (/dev/ttyUSB4)". The text is "<where>: <system message>".
// A failure without a number (0) is still a failure: kOther, "unknown failure".
Error ErrorFromSystem(int systemError, const std::string& where);

// Our code for a non-zero error number: the meaning that lists it, kOther
// where none does.
ErrorCode SystemErrorCode(int systemError);

// The OS's error numbers that mean one of our codes.
struct SystemErrorMeaning {
  ErrorCode code;
  std::initializer_list<int> numbers;
};

// Supplied by each OS backend (platform/backend.h) for ErrorFromSystem:
// what its error numbers mean, no number listed twice, and the system's own
// words for a number.
std::span<const SystemErrorMeaning> SystemErrorMeanings();
std::string SystemErrorText(int systemError);

}  // namespace platform
