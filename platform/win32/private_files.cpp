#include "platform/private_files.h"

#include <cstdlib>

#include "platform/system_error.h"
#include "platform/win32/handles.h"
#include "platform/win32/write_all.h"

namespace platform {

// A user's %LOCALAPPDATA% is private to the user already: files and
// directories made in it inherit its access list.

namespace {

constexpr int kNameTries = 1000;

Error LastError(const std::string& where) {
  return ErrorFromSystem(static_cast<int>(::GetLastError()), where);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

Error MakeOne(const std::string& directory) {
  if (::CreateDirectoryA(directory.c_str(), nullptr)) return {};
  DWORD error = ::GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) {
    std::size_t cut = directory.size();
    while (cut > 0 && !IsSeparator(directory[cut - 1])) --cut;
    if (cut <= 1) return ErrorFromSystem(static_cast<int>(error), directory);
    if (Error parent = MakeOne(directory.substr(0, cut - 1)); !parent.ok()) return parent;
    if (::CreateDirectoryA(directory.c_str(), nullptr)) return {};
    error = ::GetLastError();
  }
  if (error != ERROR_ALREADY_EXISTS) return ErrorFromSystem(static_cast<int>(error), directory);
  const DWORD attributes = ::GetFileAttributesA(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError(directory);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return MakeError(ErrorCode::kInvalidArgument, directory, "not a directory");
  }
  return {};
}

}  // namespace

Result<std::string> UserStateDirectory() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || *local == '\0') {
    return {{}, MakeError(ErrorCode::kInvalidArgument, "", "LOCALAPPDATA is not set")};
  }
  return {local, {}};
}

Error MakePrivateDirectory(const std::string& directory) {
  std::string path = directory;
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  return MakeOne(path);
}

Result<std::string> WriteNewPrivateFile(const std::string& directory, const std::string& stem,
                                        const std::string& suffix, std::string_view text) {
  const std::string prefix =
      !directory.empty() && IsSeparator(directory.back()) ? directory : directory + "\\";
  for (int i = 1; i <= kNameTries; ++i) {
    const std::string path = prefix + stem + (i == 1 ? "" : "-" + std::to_string(i)) + suffix;
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return {{}, LastError(path)};
    }
    Error error = WriteAll(file, text, path);
    if (error.ok() && !::FlushFileBuffers(file)) error = LastError(path);
    ::CloseHandle(file);
    if (!error.ok()) {
      ::DeleteFileA(path.c_str());
      return {{}, error};
    }
    return {path, {}};
  }
  return {{},
          MakeError(ErrorCode::kOther, prefix + stem + suffix, "every name of this pattern is taken")};
}

}  // namespace platform
