#include "platform/desktop_files.h"

#include "platform/win32/handles.h"

namespace platform {

std::vector<std::string> SkinFontFiles() { return {}; }

std::string BuildMachinePath(const std::string& path) {
  // Wine's kernel32 turns a Unix path into the DOS name it serves it under;
  // Windows' kernel32 has no such export, and no view of the build machine.
  using ToDos = WCHAR* (*)(const char*);
  HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
  if (kernel32 == nullptr) return {};
  const auto toDos = reinterpret_cast<ToDos>(
      reinterpret_cast<void*>(::GetProcAddress(kernel32, "wine_get_dos_file_name")));
  if (toDos == nullptr || path.empty()) return {};
  WCHAR* wide = toDos(path.c_str());
  if (wide == nullptr) return {};
  std::string dos;
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size > 1) {
    dos.resize(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, dos.data(), size, nullptr, nullptr);
    dos.resize(static_cast<std::size_t>(size - 1));
  }
  // The caller owns the name, allocated on the process heap.
  ::HeapFree(::GetProcessHeap(), 0, wide);
  return dos;
}

}  // namespace platform
