/*
 * Makes directories that only this user may write, and writes new files into them without
 * replacing any. OpenPrivateDirectory creates the path with mode 0700 and opens it without
 * following a link at its last name. It then checks owner, mode and write access through that
 * descriptor. WriteNewPrivateFile creates files relative to the held descriptor rather than by
 * path. UserStateDirectory only computes a state path and the directory it lies under.
 */
#include "platform/private_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/own_directory.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/write_all.h"
#include "platform/system_error.h"

namespace platform {

// Keeps the path for naming files in results and errors, and the descriptor through which files
// are created and limits are read.
struct PrivateDirectory {
  std::string path;  // as given, for the paths of its files
  UniqueFd fd;       // O_RDONLY | O_DIRECTORY
};

// Deletes what OpenPrivateDirectory allocated with new.
template <>
void BackendRelease<PrivateDirectory>::operator()(PrivateDirectory* directory) const noexcept {
  delete directory;
}

namespace {

// A name taken by another file this many times over gives up: someone is
// making names of the same pattern as fast as we are.
constexpr int kNameTries = 1000;

// An unset variable and an empty one both give "", and callers treat them alike.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A lone "/" is kept, so the root never becomes an empty path; "/a//" becomes "/a".
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
}

// `directory`, made private when it is not there; its parents first, as
// far down as `base`, which is never made.
Error MakeOne(const std::string& directory, const std::string& base) {
  // On ENOENT the parent is made first, and mkdir is tried once more. EEXIST counts as success
  // even when the name is no directory; OpenNotThroughALink reports that case afterwards.
  if (::mkdir(directory.c_str(), 0700) == 0) return {};
  if (errno == ENOENT) {
    const std::size_t slash = directory.find_last_of('/');
    // A slash at position 0 would make the root the parent, and the root is never made.
    if (slash == std::string::npos || slash == 0) return ErrorFromSystem(ENOENT, directory);
    const std::string parent = directory.substr(0, slash);
    // Compared by length alone. With directory "/home/u/.local/state/x" and base "/home/u",
    // ".local" and "state" are made, but reaching "/home/u" (7 characters, as long as base)
    // reports ENOENT for it.
    if (!base.empty() && parent.size() <= base.size()) return ErrorFromSystem(ENOENT, parent);
    if (Error made = MakeOne(parent, base); !made.ok()) return made;
    if (::mkdir(directory.c_str(), 0700) == 0) return {};
  }
  if (errno != EEXIST) return ErrorFromSystem(errno, directory);
  return {};
}

// The directory at `path`, not through a link at its own name.
Result<UniqueFd> OpenNotThroughALink(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // For "x" the parent is "."; for "/x" it is "/". The root "/" gives an empty name, opened as "."
  // of "/".
  const std::string parentPath = slash == std::string::npos ? "."
                                 : slash == 0               ? "/"
                                                            : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only the last component is guarded by O_NOFOLLOW; links in the parent path are followed.
  const UniqueFd parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.Valid()) return {{}, ErrorFromSystem(errno, path)};
  UniqueFd fd(::openat(parent.Get(), name.empty() ? "." : name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.Valid()) return {std::move(fd), {}};
  // Saved before fstatat can overwrite errno.
  const int error = errno;
  struct stat status {};
  // ELOOP or ENOTDIR alone cannot tell a link from another non-directory, so the entry itself is
  // examined. If that fails, the open's own errno is reported.
  if ((error == ELOOP || error == ENOTDIR) &&
      ::fstatat(parent.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(status.st_mode)) return {{}, Untrusted(path, "it is a symbolic link")};
    return {{}, MakeError(ErrorCode::kInvalidArgument, path, "not a directory")};
  }
  return {{}, ErrorFromSystem(error, path)};
}

}  // namespace

Result<StateDirectory> UserStateDirectory() {
  // XDG: a relative path in the variable is invalid and is to be ignored.
  if (const std::string state = WithoutTrailingSlashes(Environment("XDG_STATE_HOME"));
      state.starts_with('/')) {
    const std::size_t slash = state.find_last_of('/');
    // The state directory's parent becomes the base; "/x" gives "/".
    return {{state, slash == 0 ? "/" : state.substr(0, slash)}, {}};
  }
  std::string home = Environment("HOME");
  std::string named = "HOME";
  if (home.empty()) {
    // Renamed so that the relative-path message says where the home came from.
    named = "the home directory";
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
      home = user->pw_dir;
    }
  }
  if (home.empty()) {
    return {{},
            MakeError(ErrorCode::kInvalidArgument, "",
                      "neither XDG_STATE_HOME nor a home directory is set")};
  }
  if (!home.starts_with('/')) {
    return {{},
            MakeError(ErrorCode::kInvalidArgument, "",
                      named + " is relative (" + home +
                          "), and XDG_STATE_HOME is not set to an absolute path")};
  }
  home = WithoutTrailingSlashes(home);
  // HOME=/home/u/ gives "/home/u/.local/state" with base "/home/u"; HOME=/ gives "/.local/state"
  // with base "/".
  return {{(home == "/" ? "" : home) + "/.local/state", home}, {}};
}

Result<PrivateDirectoryHandle> OpenPrivateDirectory(const std::string& directory,
                                                    const std::string& base) {
  const std::string path = WithoutTrailingSlashes(directory);
  if (Error made = MakeOne(path, WithoutTrailingSlashes(base)); !made.ok()) return {{}, made};
  Result<UniqueFd> opened = OpenNotThroughALink(path);
  if (!opened.ok()) return {{}, opened.error};
  // Owner and mode are read from the open descriptor, so they describe the very directory used
  // afterwards.
  if (Error own = CheckOwnDirectory(opened.value.Get(), path); !own.ok()) return {{}, own};
  // AT_EACCESS asks for the effective user, which is the user CheckOwnDirectory compared against.
  if (::faccessat(opened.value.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return {{}, ErrorFromSystem(errno, path)};
  }
  PrivateDirectoryHandle handle(new PrivateDirectory{path, std::move(opened.value)});
  return {std::move(handle), {}};
}

std::size_t LongestName(const PrivateDirectory& directory) {
  const long longest = ::fpathconf(directory.fd.Get(), _PC_NAME_MAX);
  // 255 when fpathconf fails or reports no limit.
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

Result<std::string> WriteNewPrivateFile(PrivateDirectory& directory, const std::string& stem,
                                        const std::string& suffix, std::string_view text) {
  const std::string prefix = directory.path == "/" ? "/" : directory.path + "/";
  // Tries stem+suffix, then stem-2+suffix, up to stem-1000+suffix. O_EXCL fails with EEXIST on any
  // existing name, a link included.
  for (int i = 1; i <= kNameTries; ++i) {
    const std::string name = stem + (i == 1 ? "" : "-" + std::to_string(i)) + suffix;
    const std::string path = prefix + name;
    UniqueFd file(::openat(directory.fd.Get(), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!file.Valid()) {
      // EINTR also moves on to the next name instead of retrying the same one.
      if (errno == EEXIST || errno == EINTR) continue;
      return {{}, ErrorFromSystem(errno, path)};
    }
    // The umask can only take permissions away; 0600 is what it must be.
    Error error = ::fchmod(file.Get(), 0600) == 0 ? Error{} : ErrorFromSystem(errno, path);
    if (error.ok()) error = WriteAll(file.Get(), text, path);
    if (error.ok() && ::fsync(file.Get()) != 0) error = ErrorFromSystem(errno, path);
    if (error.ok() && ::close(file.Release()) != 0) error = ErrorFromSystem(errno, path);
    // A power cut after this leaves the file where it was made.
    if (error.ok()) error = SyncDirectory(directory.fd.Get(), directory.path);
    // On any failure after creation the file is unlinked by name, so no partial file is left.
    if (!error.ok()) {
      ::unlinkat(directory.fd.Get(), name.c_str(), 0);
      return {{}, error};
    }
    return {path, {}};
  }
  // Every name was taken: EEXIST is reported against the first name tried.
  return {{}, ErrorFromSystem(EEXIST, prefix + stem + suffix)};
}

}  // namespace platform
