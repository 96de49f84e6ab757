#include "platform/system_error.h"

namespace platform {

Error ErrorFromSystem(int systemError, const std::string& where) {
  const bool numbered = systemError != 0;
  Error error = MakeError(numbered ? SystemErrorCode(systemError) : ErrorCode::kOther, where,
                          numbered ? SystemErrorText(systemError) : "unknown failure");
  error.systemError = systemError;
  return error;
}

}  // namespace platform
