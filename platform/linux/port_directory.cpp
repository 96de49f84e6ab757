// The per-user port directory: opened and checked level by level, its
// links and the locks of their publishers read relative to it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "platform/linux/port_directory.h"
#include "platform/port_names.h"
#include "platform/posix/own_directory.h"
#include "platform/system_error.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The descriptor of `name` in `parent`, a directory reached without
// following a link; created owner-only first when `create` is set.
Result<UniqueFd> OpenLevel(int parent, const std::string& name, const std::string& path, bool create) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(::openat(parent, name.c_str(), kFlags));
  if (!fd.Valid() && errno == ENOENT && create) {
    if (::mkdirat(parent, name.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      return {{}, ErrorFromSystem(errno, path)};
    }
    fd.Reset(::openat(parent, name.c_str(), kFlags));
  }
  if (fd.Valid()) return {std::move(fd), {}};
  if (errno == ELOOP || errno == ENOTDIR) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      return {{}, Untrusted(path, "it is reached through a symbolic link")};
    }
    return {{}, Untrusted(path, "it is not a directory")};
  }
  return {{}, ErrorFromSystem(errno, path)};
}

bool LockHeld(int lockFd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  // Asks without taking it, so an emulator claiming the number meanwhile is not refused.
  return ::fcntl(lockFd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

Result<UniqueFd> OpenPortDirectory(const std::string& path, bool create) {
  const fs::path wanted = fs::path(path).lexically_normal();
  if (!wanted.is_absolute()) {
    return {{}, MakeError(ErrorCode::kInvalidArgument, path, "not an absolute path")};
  }
  UniqueFd level(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!level.Valid()) return {{}, ErrorFromSystem(errno, "/")};
  fs::path reached = "/";
  UniqueFd parent;
  for (const fs::path& part : wanted.relative_path()) {
    if (part.empty()) continue;
    reached /= part;
    Result<UniqueFd> next = OpenLevel(level.Get(), part.string(), reached.string(), create);
    if (!next.ok()) return next;
    parent = std::move(level);
    level = std::move(next.value);
  }
  if (!parent.Valid()) {
    return {{}, MakeError(ErrorCode::kInvalidArgument, path, "the root directory is no port directory")};
  }
  if (Error e = CheckOwnDirectory(parent.Get(), reached.parent_path().string()); !e.ok()) return {{}, e};
  if (Error e = CheckOwnDirectory(level.Get(), reached.string()); !e.ok()) return {{}, e};
  return {std::move(level), {}};
}

std::string PortLinkName(std::uint32_t n) { return ShortPortName(n); }

std::string PortLockName(std::uint32_t n) { return ".COM" + std::to_string(n) + ".lock"; }

Publisher PublisherOf(int directory, std::uint32_t n) {
  const UniqueFd lock(::openat(directory, PortLockName(n).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!lock.Valid()) return errno == ENOENT ? Publisher::kNone : Publisher::kGone;
  return LockHeld(lock.Get()) ? Publisher::kAlive : Publisher::kGone;
}

std::optional<std::string> ReadPortLink(int directory, const std::string& directoryPath,
                                        std::uint32_t n) {
  const std::string name = PortLinkName(n);
  struct stat st {};
  if (::fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  const fs::path here = fs::path(directoryPath) / name;
  if (!S_ISLNK(st.st_mode)) return here.string();
  std::array<char, 4096> target{};
  const ssize_t got = ::readlinkat(directory, name.c_str(), target.data(), target.size() - 1);
  if (got <= 0) return std::nullopt;
  const fs::path pointed(std::string(target.data(), static_cast<std::size_t>(got)));
  // A dangling link still wins: the pinned device is missing, and the port
  // must not quietly lead to another one instead.
  return (pointed.is_absolute() ? pointed : (fs::path(directoryPath) / pointed).lexically_normal())
      .string();
}

}  // namespace platform
