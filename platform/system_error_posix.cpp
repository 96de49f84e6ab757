#include "platform/system_error.h"

#include <cerrno>
#include <system_error>

namespace platform {
namespace {

ErrorCode CodeOf(int systemError) {
  switch (systemError) {
    case 0:
      return ErrorCode::kOther;  // a failure without a number is still a failure
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return ErrorCode::kNoDevice;
    case EBUSY:
    case EWOULDBLOCK:  // flock(LOCK_NB): another open file holds the lock
      return ErrorCode::kBusy;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorCode::kAccessDenied;
    case ENOTTY:
      return ErrorCode::kNotSerialPort;
    case EINVAL:
      return ErrorCode::kSettingRefused;
    case ETIMEDOUT:
      return ErrorCode::kTimedOut;
    case EIO:  // what a tty gives once it has been hung up
    case EPIPE:
      return ErrorCode::kHungUp;
    case EBADF:
    case EFAULT:
      return ErrorCode::kInvalidArgument;
    default:
      return ErrorCode::kOther;
  }
}

}  // namespace

Error ErrorFromSystem(int systemError, const std::string& where) {
  // A lock held elsewhere reads better as "busy" than as "try again".
  const int shown = systemError == EWOULDBLOCK ? EBUSY : systemError;
  std::string message =
      shown == 0 ? std::string("unknown failure") : std::generic_category().message(shown);
  return Error{CodeOf(systemError), systemError, where.empty() ? message : where + ": " + message};
}

}  // namespace platform
