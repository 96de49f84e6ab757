#include "platform/output_file.h"

#include <utility>

#include "platform/random_letters.h"
#include "platform/system_error.h"
#include "platform/win32/handles.h"
#include "platform/win32/write_all.h"

namespace platform {

// The plain way of Windows: a device or pipe the name opens is written into;
// a file on a disk, or a new name, is replaced by a temporary file beside it.
struct OutputFile::Target {
  ~Target() {
    if (stream != INVALID_HANDLE_VALUE) ::CloseHandle(stream);
  }
  std::string path;
  HANDLE stream = INVALID_HANDLE_VALUE;  // a device or pipe open for writing
};

namespace {

constexpr int kTemporaryNameTries = 100;

Error LastError(const std::string& where) {
  return ErrorFromSystem(static_cast<int>(::GetLastError()), where);
}

}  // namespace

// A new file inherits the access list of its directory, whichever access is asked.
Result<std::unique_ptr<OutputFile>> OutputFile::Open(const std::string& path, NewFileAccess /*access*/) {
  auto target = std::make_unique<Target>();
  target->path = path;
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return {{}, LastError(path)};
  } else if (::GetFileType(handle) == FILE_TYPE_DISK) {
    ::CloseHandle(handle);
  } else {
    target->stream = handle;
  }
  return {std::unique_ptr<OutputFile>(new OutputFile(std::move(target))), {}};
}

Error OutputFile::WriteWhole(std::string_view text) {
  Target& t = *m_target;
  if (t.stream != INVALID_HANDLE_VALUE) return WriteAll(t.stream, text, t.path);

  HANDLE file = INVALID_HANDLE_VALUE;
  std::string temporary;
  for (int i = 0; i < kTemporaryNameTries && file == INVALID_HANDLE_VALUE; ++i) {
    temporary = t.path + "." + RandomLetters() + ".part";
    file = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return LastError(t.path);
  }
  if (file == INVALID_HANDLE_VALUE) return LastError(t.path);

  Error error = WriteAll(file, text, t.path);
  if (error.ok() && !::FlushFileBuffers(file)) error = LastError(t.path);
  ::CloseHandle(file);
  if (error.ok() && !::MoveFileExA(temporary.c_str(), t.path.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError(t.path);
  }
  if (!error.ok()) ::DeleteFileA(temporary.c_str());
  return error;
}

// Here, where the backend's Target is complete.
OutputFile::OutputFile(std::unique_ptr<Target> target) : m_target(std::move(target)) {}
OutputFile::~OutputFile() = default;

}  // namespace platform
