/*
 * Writes files into a private directory on Windows: UserStateDirectory finds the base in
 * LOCALAPPDATA, OpenPrivateDirectory creates the directory chain and vets the result, and
 * WriteNewPrivateFile creates a fresh file there under the first free name. The handle that
 * OpenPrivateDirectory returns carries only the trimmed path, which WriteNewPrivateFile builds
 * every name from.
 */
#include "platform/private_files.h"

#include <cstdlib>

#include "platform/system_error.h"
#include "platform/win32/handles.h"
#include "platform/win32/write_all.h"

namespace platform {

// A user's %LOCALAPPDATA% is private to the user already: files and
// directories made in it inherit its access list.

struct PrivateDirectory {
  std::string path;
};

template <>
void BackendRelease<PrivateDirectory>::operator()(PrivateDirectory* directory) const noexcept {
  delete directory;
}

namespace {

constexpr int kNameTries = 1000;

Error LastError(const std::string& where) {
  return ErrorFromSystem(static_cast<int>(::GetLastError()), where);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Creates `directory`. When its parent is missing, it cuts at the last separator, makes the parent
// by recursion and tries again. It never creates `base` or anything above it: for "C:\a\b" with
// base "C:\a", the parent "C:\a" is no longer than base, so the error names "C:\a". A path that
// already exists counts as made, even if it is a file; the caller checks for that.
Error MakeOne(const std::string& directory, const std::string& base) {
  if (::CreateDirectoryA(directory.c_str(), nullptr)) return {};
  DWORD error = ::GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) {
    std::size_t cut = directory.size();
    while (cut > 0 && !IsSeparator(directory[cut - 1])) --cut;
    // No separator, or only a leading one, leaves no parent to create.
    if (cut <= 1) return ErrorFromSystem(static_cast<int>(error), directory);
    const std::string parent = directory.substr(0, cut - 1);
    if (!base.empty() && parent.size() <= base.size()) {
      return ErrorFromSystem(static_cast<int>(error), parent);
    }
    if (Error made = MakeOne(parent, base); !made.ok()) return made;
    if (::CreateDirectoryA(directory.c_str(), nullptr)) return {};
    error = ::GetLastError();
  }
  if (error != ERROR_ALREADY_EXISTS) return ErrorFromSystem(static_cast<int>(error), directory);
  return {};
}

}  // namespace

Result<StateDirectory> UserStateDirectory() {
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || *local == '\0') {
    return {{}, MakeError(ErrorCode::kInvalidArgument, "", "LOCALAPPDATA is not set")};
  }
  // The same path fills both fields of the state directory.
  return {{local, local}, {}};
}

Result<PrivateDirectoryHandle> OpenPrivateDirectory(const std::string& directory,
                                                    const std::string& base) {
  std::string path = directory;
  while (path.size() > 3 && IsSeparator(path.back())) path.pop_back();
  if (Error made = MakeOne(path, base); !made.ok()) return {{}, made};
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {{}, LastError(path)};
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {{}, MakeError(ErrorCode::kInvalidArgument, path, "not a directory")};
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return {{}, MakeError(ErrorCode::kAccessDenied, path, "others could change it (it is a link)")};
  }
  return {PrivateDirectoryHandle(new PrivateDirectory{path}), {}};
}

std::size_t LongestName(const PrivateDirectory& /*directory*/) { return MAX_PATH - 1; }

Result<std::string> WriteNewPrivateFile(PrivateDirectory& directory, const std::string& stem,
                                        const std::string& suffix, std::string_view text) {
  const std::string prefix = IsSeparator(directory.path.back()) ? directory.path : directory.path + "\\";
  for (int i = 1; i <= kNameTries; ++i) {
    // Names are tried in order, e.g. stem "log" and suffix ".txt" give "log.txt", then
    // "log-2.txt", and so on up to "log-1000.txt".
    const std::string path = prefix + stem + (i == 1 ? "" : "-" + std::to_string(i)) + suffix;
    // CREATE_NEW never opens an existing file: a taken name moves on to the next, and any other
    // failure ends the search.
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return {{}, LastError(path)};
    }
    Error error = WriteAll(file, text, path);
    if (error.ok() && !::FlushFileBuffers(file)) error = LastError(path);
    ::CloseHandle(file);
    // A partly written file is removed so that no short copy is left behind.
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
