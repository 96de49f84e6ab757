#include "tools/module/PortLink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "tools/module/system_error.h"

namespace emulator {

namespace {

namespace fs = std::filesystem;

std::string LinkPath(const std::string& directory, std::uint32_t n) {
  return directory + "/COM" + std::to_string(n);
}

// Hidden, so that a listing of the directory shows the ports alone.
std::string LockPath(const std::string& directory, std::uint32_t n) {
  return directory + "/.COM" + std::to_string(n) + ".lock";
}

// Creates `directory` and its missing parents, owner only.
void MakeDirectories(const fs::path& directory) {
  fs::path prefix;
  for (const fs::path& part : directory) {
    prefix /= part;
    if (part == prefix.root_path()) continue;
    if (::mkdir(prefix.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      ThrowErrno("mkdir " + prefix.string());
    }
  }
}

// Links in a directory that others can change could lead anywhere, and the
// port-name resolver ignores them: the directory and its parent must belong
// to this user and be writable by this user alone.
void RequirePrivate(const fs::path& directory) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0) ThrowErrno(directory.string());
  if (!S_ISDIR(st.st_mode)) throw std::runtime_error(directory.string() + ": not a directory");
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    throw std::runtime_error(directory.string() +
                             ": others could change it; the port directory and its parent must "
                             "belong to this user and be writable by this user alone");
  }
}

// Opens and locks the lock file at `path`; -1 while another emulator holds it.
int LockNumber(const std::string& path) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0) ThrowErrno(path);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return -1;
      ThrowSystemError(error, "flock " + path);
    }
    // A holder that was leaving may have removed the file between our open
    // and our lock; a lock on a removed file guards nothing, so start again.
    struct stat held {};
    struct stat current {};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &current) == 0 &&
        held.st_dev == current.st_dev && held.st_ino == current.st_ino) {
      return fd;
    }
    ::close(fd);
  }
}

// The device the last holder of the lock file published ("" when none).
std::string RecordedDevice(int lockFd) {
  std::array<char, 4096> text{};
  const ssize_t got = ::pread(lockFd, text.data(), text.size() - 1, 0);
  if (got <= 0) return "";
  std::string device(text.data(), static_cast<std::size_t>(got));
  while (!device.empty() && device.back() == '\n') device.pop_back();
  return device;
}

void RecordDevice(int lockFd, const std::string& device, const std::string& lockPath) {
  const std::string text = device + "\n";
  if (::ftruncate(lockFd, 0) != 0) ThrowErrno("ftruncate " + lockPath);
  if (::pwrite(lockFd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    ThrowErrno("write " + lockPath);
  }
}

// Where the link at `path` leads; "" when it is not a readable link.
std::string LinkTarget(const std::string& path) {
  std::array<char, 4096> target{};
  const ssize_t got = ::readlink(path.c_str(), target.data(), target.size() - 1);
  return got > 0 ? std::string(target.data(), static_cast<std::size_t>(got)) : "";
}

void Warn(const std::string& what) {
  std::cerr << "vesk7t-module: " << what << ": " << std::strerror(errno) << '\n';
}

}  // namespace

PortLink::PortLink(std::string directory, std::uint32_t number, std::string device, int lockFd,
                   std::string replaced)
    : m_directory(std::move(directory)),
      m_number(number),
      m_device(std::move(device)),
      m_lockFd(lockFd),
      m_replaced(std::move(replaced)) {}

PortLink::PortLink(PortLink&& other) noexcept
    : m_directory(std::move(other.m_directory)),
      m_number(other.m_number),
      m_device(std::move(other.m_device)),
      m_lockFd(std::exchange(other.m_lockFd, -1)),
      m_replaced(std::move(other.m_replaced)) {}

PortLink::~PortLink() {
  if (m_lockFd < 0) return;
  const std::string link = LinkPath(m_directory, m_number);
  if (LinkTarget(link) == m_device && ::unlink(link.c_str()) != 0) Warn("unlink " + link);
  // Removed while still locked: whoever opened it meanwhile sees it is gone.
  const std::string lock = LockPath(m_directory, m_number);
  if (::unlink(lock.c_str()) != 0 && errno != ENOENT) Warn("unlink " + lock);
  ::close(m_lockFd);
}

std::optional<PortLink> PortLink::TryClaim(const std::string& directory, std::uint32_t number,
                                           const std::string& device, std::string& whyNot) {
  const std::string lockPath = LockPath(directory, number);
  const int lockFd = LockNumber(lockPath);
  if (lockFd < 0) {
    whyNot = "another emulator serves it";
    return std::nullopt;
  }
  const auto giveUp = [&](std::string why) {
    whyNot = std::move(why);
    ::unlink(lockPath.c_str());  // still locked: nobody relies on it
    ::close(lockFd);
    return std::nullopt;
  };

  const std::string link = LinkPath(directory, number);
  std::string replaced;
  try {
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return giveUp(link + " is not a link");
      const std::string target = LinkTarget(link);
      struct stat reached {};
      const bool gone = ::stat(link.c_str(), &reached) != 0 &&
                        (errno == ENOENT || errno == ENOTDIR || errno == ELOOP);
      // We hold the lock, so whoever published the recorded device has gone.
      const std::string recorded = RecordedDevice(lockFd);
      const bool leftByEmulator = !recorded.empty() && target == recorded;
      if (!gone && !leftByEmulator) return giveUp("it leads to " + target);
      if (::unlink(link.c_str()) != 0 && errno != ENOENT) ThrowErrno("unlink " + link);
      replaced = target;
    } else if (errno != ENOENT) {
      ThrowErrno("lstat " + link);
    }
    if (::symlink(device.c_str(), link.c_str()) != 0) {
      if (errno == EEXIST) return giveUp(link + " was made meanwhile");
      ThrowErrno("symlink " + link);
    }
  } catch (...) {
    ::close(lockFd);
    throw;
  }
  PortLink claimed(directory, number, device, lockFd, std::move(replaced));
  RecordDevice(lockFd, device, lockPath);  // on failure the destructor takes the link back
  return claimed;
}

PortLink PortLink::Claim(const std::string& directory, std::optional<std::uint32_t> number,
                         const std::string& device) {
  const fs::path absolute = fs::absolute(directory).lexically_normal();
  const fs::path path = absolute.has_filename() ? absolute : absolute.parent_path();
  MakeDirectories(path);
  RequirePrivate(path);
  RequirePrivate(path.parent_path());

  std::string whyNot;
  if (number) {
    if (std::optional<PortLink> link = TryClaim(path.string(), *number, device, whyNot)) {
      return std::move(*link);
    }
    throw std::runtime_error("COM" + std::to_string(*number) + " in " + path.string() +
                             " is taken: " + whyNot);
  }
  for (std::uint32_t n = kFirstAutomatic; n <= kLast; ++n) {
    if (std::optional<PortLink> link = TryClaim(path.string(), n, device, whyNot)) {
      return std::move(*link);
    }
  }
  throw std::runtime_error("no free port from COM" + std::to_string(kFirstAutomatic) + " to COM" +
                           std::to_string(kLast) + " in " + path.string());
}

}  // namespace emulator
