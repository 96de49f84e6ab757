#pragma once
// Writes all of a text to a handle: the one loop the Win32 files (the
// output file, kept records) share.

#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/system_error.h"
#include "platform/win32/handles.h"

namespace platform {

// Errors name `label`.
inline Error WriteAll(HANDLE handle, std::string_view text, const std::string& label) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      return ErrorFromSystem(static_cast<int>(::GetLastError()), label);
    }
    text.remove_prefix(written);
  }
  return {};
}

}  // namespace platform
