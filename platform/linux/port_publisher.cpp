#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>

#include "platform/linux/port_directory.h"
#include "platform/port_names.h"
#include "platform/linux/port_publisher.h"
#include "platform/system_error.h"
#include "platform/posix/unique_fd.h"

namespace platform {
namespace {

bool TakeLock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Opens and locks the lock file of COM<n>; an invalid descriptor while
// another publisher holds it (then `error` stays ok) or on failure.
UniqueFd LockNumber(int directory, std::uint32_t n, Error& error) {
  const std::string name = PortLockName(n);
  for (;;) {
    UniqueFd fd(
        ::openat(directory, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd.Valid()) {
      error = ErrorFromSystem(errno, name);
      return {};
    }
    if (!TakeLock(fd.Get())) {
      if (errno != EAGAIN && errno != EACCES) error = ErrorFromSystem(errno, name);
      return {};
    }
    // A holder that was leaving may have removed the file between our open
    // and our lock; a lock on a removed file guards nothing: start again.
    struct stat held {};
    struct stat current {};
    if (::fstat(fd.Get(), &held) == 0 &&
        ::fstatat(directory, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
      return fd;
    }
  }
}

std::string ReadText(int fd) {
  std::array<char, 4096> text{};
  const ssize_t got = ::pread(fd, text.data(), text.size() - 1, 0);
  if (got <= 0) return "";
  std::string s(text.data(), static_cast<std::size_t>(got));
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

Error RecordDevice(int lockFd, const std::string& device, std::uint32_t n) {
  const std::string text = device + "\n";
  if (::ftruncate(lockFd, 0) != 0 ||
      ::pwrite(lockFd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    return ErrorFromSystem(errno, PortLockName(n));
  }
  return {};
}

// Where the link `name` in `directory` leads; "" when it is not a readable link.
std::string LinkTarget(int directory, const std::string& name) {
  std::array<char, 4096> target{};
  const ssize_t got = ::readlinkat(directory, name.c_str(), target.data(), target.size() - 1);
  return got > 0 ? std::string(target.data(), static_cast<std::size_t>(got)) : "";
}

// Removes the link and lock of a publisher that has gone; the lock is ours.
// The link goes only while it still leads where that publisher recorded.
std::string ClearLeftover(int directory, std::uint32_t n, int lockFd) {
  const std::string link = PortLinkName(n);
  const std::string recorded = ReadText(lockFd);
  const std::string target = LinkTarget(directory, link);
  std::string cleared;
  if (!recorded.empty() && target == recorded && ::unlinkat(directory, link.c_str(), 0) == 0) {
    cleared = link + " -> " + target;
  }
  ::unlinkat(directory, PortLockName(n).c_str(), 0);  // still locked: nobody relies on it
  return cleared;
}

}  // namespace

Result<std::unique_ptr<PublishedPort>> PublishedPort::Publish(const std::string& directory,
                                                              std::optional<std::uint32_t> number,
                                                              const std::string& device) {
  const std::string path = std::filesystem::absolute(directory).lexically_normal().string();
  Result<UniqueFd> opened = OpenPortDirectory(path, true);
  if (!opened.ok()) return {{}, opened.error};
  std::unique_ptr<PublishedPort> port(new PublishedPort());
  port->m_directory = opened.value.Release();
  const int dir = port->m_directory;

  // Every leftover of a publisher that has gone, not only the number we
  // want: each could lead to another program's terminal.
  for (std::uint32_t n = 1; n <= kLast; ++n) {
    if (PublisherOf(dir, n) != Publisher::kGone) continue;
    Error ignored;
    UniqueFd lock = LockNumber(dir, n, ignored);
    if (!lock.Valid()) continue;
    if (std::string cleared = ClearLeftover(dir, n, lock.Get()); !cleared.empty()) {
      port->m_cleared.push_back(std::move(cleared));
    }
  }

  std::string whyNot;
  const std::uint32_t first = number.value_or(kFirstAutomatic);
  const std::uint32_t last = number.value_or(kLast);
  for (std::uint32_t n = first; n <= last; ++n) {
    Error error;
    UniqueFd lock = LockNumber(dir, n, error);
    if (!error.ok()) return {{}, error};
    if (!lock.Valid()) {
      whyNot = "another emulator serves it";
      continue;
    }
    const std::string link = PortLinkName(n);
    struct stat st {};
    if (::fstatat(dir, link.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // We hold the lock: whoever recorded a device in it has gone.
      const std::string target = LinkTarget(dir, link);
      struct stat reached {};
      const bool gone = S_ISLNK(st.st_mode) && ::fstatat(dir, link.c_str(), &reached, 0) != 0;
      const bool leftover = S_ISLNK(st.st_mode) && target == ReadText(lock.Get());
      if (!gone && !leftover) {
        whyNot = S_ISLNK(st.st_mode) ? "it leads to " + target : link + " is not a link";
        ::unlinkat(dir, PortLockName(n).c_str(), 0);
        continue;
      }
      ::unlinkat(dir, link.c_str(), 0);
      port->m_cleared.push_back(link + " -> " + target);
    }
    // Recorded before the link exists, so a link of ours is never unrecorded.
    if (Error recorded = RecordDevice(lock.Get(), device, n); !recorded.ok()) {
      ::unlinkat(dir, PortLockName(n).c_str(), 0);
      return {{}, recorded};
    }
    if (::symlinkat(device.c_str(), dir, link.c_str()) != 0) {
      const int failed = errno;
      ::unlinkat(dir, PortLockName(n).c_str(), 0);
      if (failed == EEXIST) {
        whyNot = link + " was made meanwhile";
        continue;
      }
      return {{}, ErrorFromSystem(failed, link)};
    }
    port->m_lock = lock.Release();
    port->m_number = n;
    port->m_device = device;
    return {std::move(port), {}};
  }
  const std::string& where = path;
  if (number) {
    return {{}, MakeError(ErrorCode::kBusy, ShortPortName(*number) + " in " + where, "taken: " + whyNot)};
  }
  return {{},
          MakeError(ErrorCode::kBusy, where,
                    "no free port from COM" + std::to_string(kFirstAutomatic) + " to COM" +
                        std::to_string(kLast))};
}

std::string PublishedPort::Name() const { return ShortPortName(m_number); }

PublishedPort::~PublishedPort() {
  if (m_lock >= 0) {
    const std::string link = PortLinkName(m_number);
    if (LinkTarget(m_directory, link) == m_device) ::unlinkat(m_directory, link.c_str(), 0);
    // Removed while still locked: whoever opened it meanwhile sees it is gone.
    ::unlinkat(m_directory, PortLockName(m_number).c_str(), 0);
    ::close(m_lock);
  }
  if (m_directory >= 0) ::close(m_directory);
}

}  // namespace platform
