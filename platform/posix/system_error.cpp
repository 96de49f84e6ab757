#include "platform/system_error.h"

#include <cerrno>
#include <system_error>

namespace platform {

std::span<const SystemErrorMeaning> SystemErrorMeanings() {
  static const SystemErrorMeaning kMeanings[] = {
      {ErrorCode::kNoDevice, {ENOENT, ENODEV, ENXIO}},
      // flock(LOCK_NB) gives EWOULDBLOCK while another open file holds the lock.
      {ErrorCode::kBusy, {EBUSY, EWOULDBLOCK}},
      {ErrorCode::kAccessDenied, {EACCES, EPERM, EROFS}},
      {ErrorCode::kNotSerialPort, {ENOTTY}},
      {ErrorCode::kSettingRefused, {EINVAL}},
      {ErrorCode::kTimedOut, {ETIMEDOUT}},
      // EIO is what a tty gives once it has been hung up.
      {ErrorCode::kHungUp, {EIO, EPIPE}},
      {ErrorCode::kInvalidArgument, {EBADF, EFAULT}},
  };
  return kMeanings;
}

std::string SystemErrorText(int systemError) {
  // A lock held elsewhere reads better as "busy" than as "try again".
  return std::generic_category().message(systemError == EWOULDBLOCK ? EBUSY : systemError);
}

}  // namespace platform
