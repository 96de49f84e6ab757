/*
 * Opens the master side of a pseudo-terminal, makes its line raw, keeps a descriptor of its own on
 * the device node, and watches other processes' opens and closes of that node with inotify. Read
 * and Write are non-blocking: an interrupted call is retried, "nothing now" comes back as 0, and
 * any other failure throws. TakeWatchEvents drains the watch into an opener count; when that count
 * falls to zero it clears the exclusive flag through the kept descriptor. The constructor's steps
 * follow the pseudo-terminal protocol: the device node cannot be opened until grantpt and unlockpt
 * have run.
 */
#include "tools/module/VirtualLine.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "tools/module/system_error.h"

namespace emulator {

namespace {

// Resets the descriptor to -1, so a second call does nothing.
void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

VirtualLine::VirtualLine() {
  try {
    // O_NONBLOCK keeps Read and Write from stalling the caller's poll loop; they return 0 instead.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0) ThrowErrno("posix_openpt");
    if (::grantpt(m_master) != 0) ThrowErrno("grantpt");
    if (::unlockpt(m_master) != 0) ThrowErrno("unlockpt");
    std::array<char, 128> name{};
    // ptsname_r returns its error number rather than setting errno, so ThrowSystemError is used
    // instead of ThrowErrno.
    if (const int error = ::ptsname_r(m_master, name.data(), name.size()); error != 0) {
      ThrowSystemError(error, "ptsname_r");
    }
    m_device = name.data();

    // Raw both ways: the requests and answers are binary. Termios requests on
    // the master side set the device's line.
    termios raw{};
    if (::tcgetattr(m_master, &raw) != 0) ThrowErrno("tcgetattr " + m_device);
    ::cfmakeraw(&raw);
    if (::tcsetattr(m_master, TCSANOW, &raw) != 0) ThrowErrno("tcsetattr " + m_device);

    m_keeper = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_keeper < 0) ThrowErrno(m_device);
  } catch (...) {
    // The destructor does not run when a constructor throws, so descriptors opened so far are
    // closed here; those still at -1 are skipped.
    CloseIfOpen(m_keeper);
    CloseIfOpen(m_master);
    throw;
  }

  // Watched after our own open, so that only other openers are counted.
  m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // If the watch cannot be added, the inotify descriptor is closed, which leaves m_watch at -1:
  // TakeWatchEvents then returns kUnchanged without reading, and the warning below is printed.
  if (m_watch >= 0 && ::inotify_add_watch(m_watch, m_device.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    CloseIfOpen(m_watch);
  }
  if (m_watch < 0) {
    std::cerr << "vesk7t-module: cannot watch " << m_device << " (" << std::strerror(errno)
              << "): an opener that leaves it exclusive will lock out the next one\n";
  }
}

VirtualLine::~VirtualLine() {
  CloseIfOpen(m_watch);
  CloseIfOpen(m_keeper);
  CloseIfOpen(m_master);
}

std::size_t VirtualLine::Read(std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t got = ::read(m_master, into.data(), into.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EIO) return 0;  // EIO: nobody on the line
    ThrowErrno("read " + m_device);
  }
}

std::size_t VirtualLine::Write(std::span<const std::uint8_t> bytes) {
  for (;;) {
    const ssize_t put = ::write(m_master, bytes.data(), bytes.size());
    if (put >= 0) return static_cast<std::size_t>(put);
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    ThrowErrno("write " + m_device);
  }
}

VirtualLine::Openers VirtualLine::TakeWatchEvents() {
  if (m_watch < 0) return Openers::kUnchanged;
  const int before = m_openers;
  // Records are copied out with memcpy, so an event header that straddles an unaligned offset is
  // still read correctly.
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(m_watch, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // A return of 0 or a failure other than EINTR (for example EAGAIN once the queue is empty)
    // ends the draining without an error.
    if (got <= 0) break;  // EAGAIN: all taken
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      // IN_CLOSE covers both kinds of close. For example, one open and one close arriving in a
      // single drain take the count from 0 to 1 and back to 0, so the result is kUnchanged and the
      // flag is not touched.
      if ((event.mask & IN_OPEN) != 0) ++m_openers;
      if ((event.mask & IN_CLOSE) != 0 && m_openers > 0) --m_openers;
      // Lost events: the count is unknown; take the line as free, so the
      // next opener is not locked out.
      if ((event.mask & IN_Q_OVERFLOW) != 0) m_openers = 0;
      // Each record is a fixed header followed by event.len bytes of name.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  if (before > 0 && m_openers == 0) {
    // TIOCNXCL goes through our own kept descriptor, the only one still open on the device once
    // every other opener has gone.
    if (::ioctl(m_keeper, TIOCNXCL) != 0) {
      std::cerr << "vesk7t-module: cannot clear the exclusive flag of " << m_device << ": "
                << std::strerror(errno) << '\n';
    }
    return Openers::kLastLeft;
  }
  if (before == 0 && m_openers > 0) return Openers::kFirstArrived;
  return Openers::kUnchanged;
}

}  // namespace emulator
