/*
 * Turns an error number into one of our codes by searching the backend's meaning table, and builds
 * errors that keep the raw number.
 */
#include "platform/system_error.h"

#include <algorithm>

namespace platform {

ErrorCode SystemErrorCode(int systemError) {
  for (const SystemErrorMeaning& meaning : SystemErrorMeanings()) {
    if (std::ranges::find(meaning.numbers, systemError) != meaning.numbers.end()) return meaning.code;
  }
  return ErrorCode::kOther;
}

Error ErrorFromSystem(int systemError, const std::string& where) {
  // A zero number skips both lookups, so the table and the system text are never asked about 0.
  const bool numbered = systemError != 0;
  Error error = MakeError(numbered ? SystemErrorCode(systemError) : ErrorCode::kOther, where,
                          numbered ? SystemErrorText(systemError) : "unknown failure");
  error.systemError = systemError;
  return error;
}

}  // namespace platform
