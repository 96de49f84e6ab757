#include "platform/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/linux/path_node.h"
#include "platform/random_letters.h"
#include "platform/system_error.h"
#include "platform/posix/own_directory.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/write_all.h"

namespace platform {

struct OutputFile::Target {
  std::string path;             // as given, for messages
  UniqueFd stream;              // a stream open for writing; not valid for a file
  UniqueFd directory;           // the file's directory: readable, or O_PATH where it is not
  bool directorySynced = true;  // its entries can be put on the disk (not through O_PATH)
  std::string name;             // the file's name in it
  bool exists = false;          // there is a file to replace, whose permissions and owner are kept
  bool privateRecord = false;   // the file, new or replaced, is this user's and 0600
  struct stat replaced {};
};

namespace {

// Temporary names tried before giving up: each is new unless someone is
// making names of the same pattern in the same directory.
constexpr int kTemporaryNameTries = 100;

bool SameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "dir/name" as {"dir", "name"}; a bare name lies in ".", "/name" in "/".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The path of the node held by `fd`, as the kernel knows it.
std::string PathOf(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return "";
  return std::string(path, static_cast<std::size_t>(length));
}

// Our own stdout or stderr when it is `node` (/dev/stdout, /proc/self/fd/1
// where stdout is a file): written into, as a shell does, never replaced.
// stdin too, for a record that must not replace what is being read.
int StandardStreamOf(const struct stat& node, bool withInput) {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status {};
    if ((fd != STDIN_FILENO || withInput) && ::fstat(fd, &status) == 0 && SameNode(status, node)) {
      return fd;
    }
  }
  return -1;
}

// "a FIFO": what a node that is not a regular file is, in words.
std::string KindOf(const struct stat& node) {
  if (S_ISDIR(node.st_mode)) return "a directory";
  if (S_ISFIFO(node.st_mode)) return "a FIFO";
  if (S_ISCHR(node.st_mode)) return "a character device";
  if (S_ISBLK(node.st_mode)) return "a block device";
  if (S_ISSOCK(node.st_mode)) return "a socket";
  return "a special file";
}

// Why `node`, found at `path`, must not take the output; "" when it may.
std::string Refusal(const struct stat& node, OutputFile::Use use,
                    const std::vector<OutputFile::Avoided>& avoided) {
  for (const OutputFile::Avoided& a : avoided) {
    struct stat status {};
    if (::stat(a.path.c_str(), &status) == 0 && SameNode(status, node)) return a.what;
  }
  if (use != OutputFile::Use::kPrivateRecord) return "";
  constexpr const char* kStandard[] = {"input", "output", "error"};
  if (const int standard = StandardStreamOf(node, true); standard >= 0) {
    return std::string("this program's own standard ") + kStandard[standard];
  }
  return S_ISREG(node.st_mode) ? "" : KindOf(node) + ", not a regular file";
}

// The temporary file's content, owner and permissions, on the disk.
Error Fill(int file, std::string_view text, const OutputFile::Target& target) {
  if (Error written = WriteAll(file, text, target.path); !written.ok()) return written;
  if (target.privateRecord) {
    // The umask can only take permissions away; 0600 is what it must be.
    if (::fchmod(file, 0600) != 0) return ErrorFromSystem(errno, target.path);
  } else if (target.exists) {
    // Keeping the owner needs root; anyone else keeps their own.
    [[maybe_unused]] const int owned = ::fchown(file, target.replaced.st_uid, target.replaced.st_gid);
    if (::fchmod(file, target.replaced.st_mode & 07777) != 0) return ErrorFromSystem(errno, target.path);
  }
  if (::fsync(file) != 0) return ErrorFromSystem(errno, target.path);
  return {};
}

}  // namespace

Result<std::unique_ptr<OutputFile>> OutputFile::Open(const std::string& path, Use use,
                                                     const std::vector<Avoided>& avoided) {
  auto target = std::make_unique<Target>();
  target->path = path;
  target->privateRecord = use == Use::kPrivateRecord;
  std::string file = path;  // the file to replace, once a link is followed
  Result<PathNode> node = OpenPathNode(path, path);
  if (node.ok()) {
    const struct stat& status = node.value.status;
    if (const std::string refused = Refusal(status, use, avoided); !refused.empty()) {
      return {{}, MakeError(ErrorCode::kInvalidArgument, path, refused)};
    }
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
      // The node found, opened again through its descriptor: the path is not walked twice.
      const std::string same = "/proc/self/fd/" + std::to_string(node.value.fd.Get());
      target->stream.Reset(OpenRetrying(same.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
      if (!target->stream.Valid()) return {{}, ErrorFromSystem(errno, path)};
      return {std::unique_ptr<OutputFile>(new OutputFile(std::move(target))), {}};
    }
    if (!S_ISREG(status.st_mode)) {
      return {{},
              MakeError(ErrorCode::kInvalidArgument, path,
                        S_ISDIR(status.st_mode) ? "a directory, not a file"
                                                : "neither a file, a FIFO nor a character device")};
    }
    if (const int standard = StandardStreamOf(status, false); standard >= 0) {
      target->stream.Reset(::fcntl(standard, F_DUPFD_CLOEXEC, 0));
      if (!target->stream.Valid()) return {{}, ErrorFromSystem(errno, path)};
      return {std::unique_ptr<OutputFile>(new OutputFile(std::move(target))), {}};
    }
    file = PathOf(node.value.fd.Get());
    if (file.empty()) return {{}, MakeError(ErrorCode::kOther, path, "cannot tell where the file lies")};
    target->exists = true;
    target->replaced = status;
  } else if (node.error.systemError != ENOENT) {
    return {{}, node.error};
  }

  const auto [directory, name] = SplitPath(file);
  target->directory.Reset(OpenRetrying(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!target->directory.Valid() && errno == EACCES) {
    // A directory this user may write into but not list: the file is
    // replaced all the same, its entry left to the system to put on the disk.
    target->directory.Reset(OpenRetrying(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    target->directorySynced = false;
  }
  if (!target->directory.Valid()) return {{}, ErrorFromSystem(errno, path)};
  target->name = name;
  // The directory found must hold the very file found, else it moved meanwhile.
  struct stat entry {};
  if (target->exists &&
      (::fstatat(target->directory.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
       !SameNode(entry, target->replaced))) {
    return {{}, MakeError(ErrorCode::kOther, path, "moved while it was being opened")};
  }
  // A directory that cannot take the temporary file is known before
  // anything else is done.
  if (::faccessat(target->directory.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
    return {{}, ErrorFromSystem(errno, directory)};
  }
  return {std::unique_ptr<OutputFile>(new OutputFile(std::move(target))), {}};
}

Error OutputFile::WriteWhole(std::string_view text) {
  Target& t = *m_target;
  if (t.stream.Valid()) return WriteAll(t.stream.Get(), text, t.path);

  // A new file gets the permissions the umask allows, or the owner's alone;
  // one replaced, its own.
  const mode_t mode = t.exists || t.privateRecord ? 0600 : 0666;
  UniqueFd file;
  std::string temporary;
  for (int i = 0; i < kTemporaryNameTries && !file.Valid(); ++i) {
    temporary = "." + t.name + "." + RandomLetters() + ".part";
    file.Reset(::openat(t.directory.Get(), temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.Valid() && errno != EEXIST && errno != EINTR) return ErrorFromSystem(errno, t.path);
  }
  if (!file.Valid()) return ErrorFromSystem(EEXIST, t.path);

  Error error = Fill(file.Get(), text, t);
  if (error.ok() && ::close(file.Release()) != 0) error = ErrorFromSystem(errno, t.path);
  if (error.ok() &&
      ::renameat(t.directory.Get(), temporary.c_str(), t.directory.Get(), t.name.c_str()) != 0) {
    error = ErrorFromSystem(errno, t.path);
  }
  if (!error.ok()) {
    ::unlinkat(t.directory.Get(), temporary.c_str(), 0);
    return error;
  }
  // The new name on the disk too: a power cut after this leaves the new file there.
  return t.directorySynced ? SyncDirectory(t.directory.Get(), t.path) : Error{};
}

// Here, where the backend's Target is complete.
OutputFile::OutputFile(std::unique_ptr<Target> target) : m_target(std::move(target)) {}
OutputFile::~OutputFile() = default;

}  // namespace platform
