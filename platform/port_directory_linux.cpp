// Where port names lead on Linux: the per-user port directory, then the
// fixed table; and what sysfs says about a device.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

#include "platform/port_directory.h"
#include "platform/port_names.h"
#include "platform/system_error.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct DirectoryOverride {
  std::mutex lock;
  std::string directory;  // "" = the default
  bool fixedTable = true;
};

DirectoryOverride& Override() {
  static DirectoryOverride instance;
  return instance;
}

Error Untrusted(const std::string& path, const std::string& why) {
  return MakeError(ErrorCode::kAccessDenied, path, "others could change it (" + why + ")");
}

// Links in a directory that someone else can change could send us to any
// device: only trust one that is ours and writable by us alone.
Error CheckPrivate(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ErrorFromSystem(errno, path);
  if (st.st_uid != ::geteuid()) {
    return Untrusted(path, "it belongs to user " + std::to_string(st.st_uid) + ", not to this user");
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Untrusted(path, "others may write to it");
  return {};
}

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
  if (Error e = CheckPrivate(parent.Get(), reached.parent_path().string()); !e.ok()) return {{}, e};
  if (Error e = CheckPrivate(level.Get(), reached.string()); !e.ok()) return {{}, e};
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

namespace {

bool FixedTableEnabled() {
  DirectoryOverride& o = Override();
  std::lock_guard guard(o.lock);
  return o.fixedTable;
}

std::optional<std::string> TableDevice(std::uint32_t n) {
  static constexpr std::array<std::string_view, 5> kFamilies = {
      "/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyAMA", "/dev/rfcomm"};
  constexpr std::uint32_t kPerFamily = 32;
  if (n < 1 || n > kFamilies.size() * kPerFamily || !FixedTableEnabled()) return std::nullopt;
  const std::uint32_t index = n - 1;
  return std::string(kFamilies[index / kPerFamily]) + std::to_string(index % kPerFamily);
}

}  // namespace

std::string PortDirectory() {
  {
    DirectoryOverride& o = Override();
    std::lock_guard guard(o.lock);
    if (!o.directory.empty()) return o.directory;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/') return std::string(runtime) + "/vesk7t/ports";
  return "/tmp/vesk7t-" + std::to_string(::getuid()) + "/ports";
}

void SetPortDirectory(const std::string& directory) {
  DirectoryOverride& o = Override();
  std::lock_guard guard(o.lock);
  o.directory = directory;
}

void SetFixedTableEnabled(bool enabled) {
  DirectoryOverride& o = Override();
  std::lock_guard guard(o.lock);
  o.fixedTable = enabled;
}

std::optional<std::string> ResolvePortName(const std::string& name) {
  const std::optional<std::uint32_t> n = ParsePortName(name);
  if (!n) return std::nullopt;
  const std::string path = PortDirectory();
  Result<UniqueFd> directory = OpenPortDirectory(path, false);
  if (directory.ok()) {
    // An emulator's link is good only while the emulator lives: its
    // pseudo-terminal's number may belong to another program by now.
    if (PublisherOf(directory.value.Get(), *n) == Publisher::kGone) return std::nullopt;
    if (std::optional<std::string> linked = ReadPortLink(directory.value.Get(), path, *n)) {
      return linked;
    }
  }
  return TableDevice(*n);
}

std::string PortDirectoryProblem() {
  const std::string path = PortDirectory();
  Result<UniqueFd> directory = OpenPortDirectory(path, false);
  if (directory.ok() || directory.error.code == ErrorCode::kNoDevice) return "";
  return directory.error.text + "; its links are ignored";
}

std::string UsbProductName(const std::string& device, const std::string& sysRoot) {
  std::error_code ec;
  const fs::path node = fs::canonical(device, ec);
  const std::string name = (ec ? fs::path(device) : node).filename().string();
  if (name.empty()) return "";
  fs::path here = fs::canonical(fs::path(sysRoot) / "class" / "tty" / name / "device", ec);
  if (ec) return "";
  // The tty's device is the USB interface (ttyACM) or a port below it
  // (ttyUSB); the product name sits on the USB device above them.
  constexpr int kLevels = 3;
  for (int level = 0; level < kLevels && here.has_relative_path(); ++level) {
    std::ifstream product(here / "product");
    std::string text;
    if (product && std::getline(product, text)) {
      while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
      return text;
    }
    here = here.parent_path();
  }
  return "";
}

std::string DescribePort(std::uint32_t n) {
  const std::optional<std::string> device = ResolvePortName(PortName(n));
  if (!device) return "";
  const std::string product = UsbProductName(*device);
  return product.empty() ? *device : *device + " (" + product + ")";
}

}  // namespace platform
