#include "platform/system_error.h"

#include <string>

#include "platform/win32/handles.h"

namespace platform {

std::span<const SystemErrorMeaning> SystemErrorMeanings() {
  static const SystemErrorMeaning kMeanings[] = {
      {ErrorCode::kNoDevice,
       {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_BAD_UNIT, ERROR_DEV_NOT_EXIST,
        ERROR_DEVICE_NOT_CONNECTED}},
      // A COM port that another handle holds answers CreateFile with "access
      // denied": for the serial devices this backend opens, that means busy.
      {ErrorCode::kBusy, {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_BUSY}},
      {ErrorCode::kNotSerialPort, {ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED}},
      {ErrorCode::kSettingRefused, {ERROR_INVALID_PARAMETER}},
      {ErrorCode::kTimedOut, {WAIT_TIMEOUT, ERROR_SEM_TIMEOUT, ERROR_TIMEOUT}},
      // What a pulled USB adapter, or a line whose far side ended, gives.
      {ErrorCode::kHungUp,
       {ERROR_BAD_COMMAND, ERROR_GEN_FAILURE, ERROR_HANDLE_EOF, ERROR_BROKEN_PIPE, ERROR_DEVICE_REMOVED}},
      {ErrorCode::kInvalidArgument, {ERROR_INVALID_HANDLE, ERROR_INVALID_USER_BUFFER}},
  };
  return kMeanings;
}

// The system's own message, without the line break it ends with.
std::string SystemErrorText(int systemError) {
  const auto number = static_cast<DWORD>(systemError);
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, number, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message;
  if (length > 0 && text != nullptr) message.assign(text, length);
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "system error " + std::to_string(number);
  return message;
}

}  // namespace platform
