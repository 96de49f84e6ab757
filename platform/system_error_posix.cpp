#include "platform/system_error.h"

#include <cerrno>
#include <system_error>

namespace platform {

ErrorCode SystemErrorCode(int systemError) {
  switch (systemError) {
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

std::string SystemErrorText(int systemError) {
  // A lock held elsewhere reads better as "busy" than as "try again".
  return std::generic_category().message(systemError == EWOULDBLOCK ? EBUSY : systemError);
}

}  // namespace platform
