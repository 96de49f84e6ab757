#pragma once
// Our own small error codes for the stand-ins of the operating-system
// services. Each carries the precise text of what went wrong (the system's
// own message, prefixed with the port or object it concerns) so that whoever
// can show it has something better than "failed".

#include <string>
#include <utility>

namespace platform {

enum class ErrorCode {
  kNone,             // success
  kUnknownPort,      // the port name leads to no device
  kNoDevice,         // the device node or its hardware is missing
  kBusy,             // held by another opener, this program included
  kAccessDenied,     // no permission
  kNotSerialPort,    // the node is not a terminal device
  kSettingRefused,   // a line setting the device or termios cannot take
  kTimedOut,         // a bounded wait ran out
  kHungUp,           // the line is gone (adapter pulled, far side closed)
  kCancelled,        // a wait was ended early by its cancel event
  kInvalidArgument,  // a caller passed something unusable
  kOther,            // any other system failure
};

struct Error {
  ErrorCode code = ErrorCode::kNone;
  int systemError = 0;  // the OS's own number (errno), 0 when none
  std::string text;     // e.g. "COM5 (/dev/ttyUSB4): Device or resource busy"

  bool ok() const noexcept { return code == ErrorCode::kNone; }
};

// A value, or the error that stopped it from being produced.
template <typename T>
struct Result {
  T value{};
  Error error;

  bool ok() const noexcept { return error.ok(); }
};

// "<where>: <what>", or `what` alone when `where` is empty: how every error
// text names the object it concerns.
inline std::string ErrorText(const std::string& where, const std::string& what) {
  return where.empty() ? what : where + ": " + what;
}

// An error of our own making (not an OS failure), e.g. an inexpressible baud
// rate; the text is prefixed with `where` when that is not empty.
inline Error MakeError(ErrorCode code, const std::string& where, const std::string& what) {
  return Error{code, 0, ErrorText(where, what)};
}

}  // namespace platform
