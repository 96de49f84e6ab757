#include "platform/private_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/unique_fd.h"
#include "platform/posix/write_all.h"
#include "platform/system_error.h"

namespace platform {

namespace {

// A name taken by another file this many times over gives up: someone is
// making names of the same pattern as fast as we are.
constexpr int kNameTries = 1000;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// `directory`, made private when it is not there; its parents first.
Error MakeOne(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0700) == 0) return {};
  if (errno == ENOENT) {
    const std::size_t slash = directory.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return ErrorFromSystem(ENOENT, directory);
    if (Error parent = MakeOne(directory.substr(0, slash)); !parent.ok()) return parent;
    if (::mkdir(directory.c_str(), 0700) == 0) return {};
  }
  if (errno != EEXIST) return ErrorFromSystem(errno, directory);
  struct stat status {};
  if (::stat(directory.c_str(), &status) != 0) return ErrorFromSystem(errno, directory);
  if (!S_ISDIR(status.st_mode))
    return MakeError(ErrorCode::kInvalidArgument, directory, "not a directory");
  return {};
}

}  // namespace

Result<std::string> UserStateDirectory() {
  // XDG: a relative path in the variable is invalid and is to be ignored.
  if (const std::string state = Environment("XDG_STATE_HOME"); state.starts_with('/'))
    return {state, {}};
  std::string home = Environment("HOME");
  if (home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
      home = user->pw_dir;
    }
  }
  if (!home.starts_with('/')) {
    return {{},
            MakeError(ErrorCode::kInvalidArgument, "",
                      "neither XDG_STATE_HOME nor a home directory is set")};
  }
  return {home + "/.local/state", {}};
}

Error MakePrivateDirectory(const std::string& directory) {
  std::string path = directory;
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  if (Error made = MakeOne(path); !made.ok()) return made;
  if (::access(path.c_str(), W_OK | X_OK) != 0) return ErrorFromSystem(errno, directory);
  return {};
}

Result<std::string> WriteNewPrivateFile(const std::string& directory, const std::string& stem,
                                        const std::string& suffix, std::string_view text) {
  const UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return {{}, ErrorFromSystem(errno, directory)};
  const std::string prefix = directory.ends_with('/') ? directory : directory + "/";
  for (int i = 1; i <= kNameTries; ++i) {
    const std::string name = stem + (i == 1 ? "" : "-" + std::to_string(i)) + suffix;
    const std::string path = prefix + name;
    UniqueFd file(::openat(folder.Get(), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid()) {
      if (errno == EEXIST || errno == EINTR) continue;
      return {{}, ErrorFromSystem(errno, path)};
    }
    // The umask can only take permissions away; 0600 is what it must be.
    Error error = ::fchmod(file.Get(), 0600) == 0 ? Error{} : ErrorFromSystem(errno, path);
    if (error.ok()) error = WriteAll(file.Get(), text, path);
    if (error.ok() && ::fsync(file.Get()) != 0) error = ErrorFromSystem(errno, path);
    if (error.ok() && ::close(file.Release()) != 0) error = ErrorFromSystem(errno, path);
    if (!error.ok()) {
      ::unlinkat(folder.Get(), name.c_str(), 0);
      return {{}, error};
    }
    return {path, {}};
  }
  return {{}, ErrorFromSystem(EEXIST, prefix + stem + suffix)};
}

}  // namespace platform
