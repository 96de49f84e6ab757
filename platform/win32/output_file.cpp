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

// Whether `path` leads to the file or device `handle` holds.
bool SameFile(HANDLE handle, const std::string& path) {
  const HANDLE other =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (other == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = ::GetFileInformationByHandle(handle, &a) &&
                    ::GetFileInformationByHandle(other, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  ::CloseHandle(other);
  return same;
}

}  // namespace

// A new file inherits the access list of its directory, whichever use is asked.
Result<std::unique_ptr<OutputFile>> OutputFile::Open(const std::string& path, Use use,
                                                     const std::vector<Avoided>& avoided) {
  auto target = std::make_unique<Target>();
  target->path = path;
  // Looked at without access first, so that nothing is opened for writing
  // before it is judged.
  const HANDLE look =
      ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (look == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return {{}, LastError(path)};
    return {std::unique_ptr<OutputFile>(new OutputFile(std::move(target))), {}};
  }
  std::string refused;
  for (const Avoided& a : avoided) {
    if (refused.empty() && SameFile(look, a.path)) refused = a.what;
  }
  const bool disk = ::GetFileType(look) == FILE_TYPE_DISK;
  ::CloseHandle(look);
  if (refused.empty() && use == Use::kPrivateRecord && !disk)
    refused = "a device or pipe, not a regular file";
  if (!refused.empty()) return {{}, MakeError(ErrorCode::kInvalidArgument, path, refused)};
  if (!disk) {
    target->stream = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (target->stream == INVALID_HANDLE_VALUE) return {{}, LastError(path)};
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
