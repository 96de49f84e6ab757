#include "platform/system_error.h"

#include <string>

#include "platform/win32_handles.h"

namespace platform {

ErrorCode SystemErrorCode(int systemError) {
  switch (static_cast<DWORD>(systemError)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
      return ErrorCode::kNoDevice;
    // A COM port that another handle holds answers CreateFile with "access
    // denied": for the serial devices this backend opens, that means busy.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
      return ErrorCode::kBusy;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return ErrorCode::kNotSerialPort;
    case ERROR_INVALID_PARAMETER:
      return ErrorCode::kSettingRefused;
    case WAIT_TIMEOUT:
    case ERROR_SEM_TIMEOUT:
    case ERROR_TIMEOUT:
      return ErrorCode::kTimedOut;
    // What a pulled USB adapter, or a line whose far side ended, gives.
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_HANDLE_EOF:
    case ERROR_BROKEN_PIPE:
    case ERROR_DEVICE_REMOVED:
      return ErrorCode::kHungUp;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_USER_BUFFER:
      return ErrorCode::kInvalidArgument;
    default:
      return ErrorCode::kOther;
  }
}

// The system's own message, without the line break it ends with.
std::string SystemErrorText(int systemError) {
  const auto number = static_cast<DWORD>(systemError);
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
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
