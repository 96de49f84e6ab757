/*
 * Runs the far end of a virtual line on a Linux pseudo-terminal. Open creates the master, opens
 * the slave once as a raw "keeper", and adds an inotify watch on the slave path; all of these live
 * in one State that every method shares. Reads and writes go through the non-blocking master, and
 * the waiting variants retry under one Deadline, so the timeout bounds the whole call.
 * TakeWatchEvents turns inotify events into an opener count, and when that count drops to zero
 * ReleaseLeftExclusivity clears a leftover TIOCEXCL flag through the keeper. The destructor drops
 * the published port before HangUp closes the watch, the keeper and the master.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/posix/deadline.h"
#include "platform/linux/port_names.h"
#include "platform/port_names.h"
#include "platform/linux/port_publisher.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/system_error.h"
#include "platform/posix/termios_settings.h"
#include "platform/posix/unique_fd.h"

namespace platform {

struct PseudoTerminal::State {
  // Non-blocking master end that every read and write uses; once HangUp has reset it, those calls
  // return EBADF.
  UniqueFd master;
  // Held open so the line stays up (the master would read EIO) while no port
  // has the device open, and so its raw settings are kept from the start.
  UniqueFd keeper;
  UniqueFd watch;   // inotify on the device: others' opens and closes
  int openers = 0;  // others' open descriptions of the device, as counted from the events
  std::string devicePath;
  std::unique_ptr<PublishedPort> published;
};

PseudoTerminal::PseudoTerminal(std::unique_ptr<State> state) : m_state(std::move(state)) {}

PseudoTerminal::~PseudoTerminal() {
  m_state->published.reset();
  HangUp();
}

// Each step returns at its first failure with the errno of that call, labelled "pseudo-terminal"
// until the slave path is known and with the path after that.
Result<std::unique_ptr<PseudoTerminal>> PseudoTerminal::Open() {
  auto state = std::make_unique<State>();
  State& s = *state;
  // O_NONBLOCK makes read and write return EAGAIN instead of blocking, and the loops below depend
  // on that.
  s.master.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!s.master.Valid()) return {{}, ErrorFromSystem(errno, "pseudo-terminal")};
  // The slave cannot be opened until grantpt and unlockpt have both succeeded.
  if (::grantpt(s.master.Get()) != 0 || ::unlockpt(s.master.Get()) != 0) {
    return {{}, ErrorFromSystem(errno, "pseudo-terminal")};
  }
  std::array<char, 128> name{};
  // ptsname_r returns its error number instead of setting errno, so err is passed on.
  if (const int err = ::ptsname_r(s.master.Get(), name.data(), name.size()); err != 0) {
    return {{}, ErrorFromSystem(err, "pseudo-terminal")};
  }
  s.devicePath = name.data();
  // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
  s.keeper.Reset(::open(name.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!s.keeper.Valid()) return {{}, ErrorFromSystem(errno, s.devicePath)};
  // Raw both ways: the requests and answers are binary.
  termios raw{};
  if (::tcgetattr(s.keeper.Get(), &raw) != 0) return {{}, ErrorFromSystem(errno, s.devicePath)};
  ::cfmakeraw(&raw);
  if (::tcsetattr(s.keeper.Get(), TCSANOW, &raw) != 0) {
    return {{}, ErrorFromSystem(errno, s.devicePath)};
  }
  // Watched after our own open, so that only other openers are counted.
  s.watch.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // If either inotify call fails, Open still succeeds without a watch, and CountWatchEvents then
  // does nothing.
  if (s.watch.Valid() &&
      ::inotify_add_watch(s.watch.Get(), s.devicePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    s.watch.Reset();
  }
  return {std::unique_ptr<PseudoTerminal>(new PseudoTerminal(std::move(state))), {}};
}

const std::string& PseudoTerminal::DevicePath() const { return m_state->devicePath; }

int PseudoTerminal::MasterFd() const { return m_state->master.Get(); }

int PseudoTerminal::WatchFd() const { return m_state->watch.Get(); }

// The old publication is dropped first, so when publishing fails no publication remains.
Error PseudoTerminal::Publish(std::optional<std::uint32_t> n, const std::string& directory) {
  m_state->published.reset();
  Result<std::unique_ptr<PublishedPort>> port =
      PublishedPort::Publish(directory.empty() ? PortDirectory() : directory, n, DevicePath());
  if (!port.ok()) return port.error;
  m_state->published = std::move(port.value);
  return {};
}

std::uint32_t PseudoTerminal::PublishedNumber() const {
  return m_state->published ? m_state->published->Number() : 0;
}

const PublishedPort* PseudoTerminal::Published() const { return m_state->published.get(); }

// Can take fewer bytes than offered; EINTR is retried, and a full queue (EAGAIN) gives 0 with no
// error.
Result<std::size_t> PseudoTerminal::WriteAvailable(std::span<const std::uint8_t> data) {
  if (!m_state->master.Valid()) return {0, ErrorFromSystem(EBADF, m_state->devicePath)};
  for (;;) {
    const ssize_t put = ::write(m_state->master.Get(), data.data(), data.size());
    if (put >= 0) return {static_cast<std::size_t>(put), {}};
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {0, {}};
    return {0, ErrorFromSystem(errno, m_state->devicePath)};
  }
}

// Only the output speed is read; the input speed is not consulted.
std::optional<std::uint32_t> PseudoTerminal::PortBaudRate() const {
  termios settings{};
  if (!m_state->keeper.Valid() || ::tcgetattr(m_state->keeper.Get(), &settings) != 0)
    return std::nullopt;
  const std::optional<std::int32_t> baud = BaudOf(::cfgetospeed(&settings));
  if (!baud) return std::nullopt;
  return static_cast<std::uint32_t>(*baud);
}

Result<std::size_t> PseudoTerminal::ReadAvailable(std::span<std::uint8_t> buffer) {
  if (!m_state->master.Valid()) return {0, ErrorFromSystem(EBADF, m_state->devicePath)};
  // An empty buffer returns before any read, so that a 0 here is not mistaken for a result from
  // the descriptor.
  if (buffer.empty()) return {0, {}};
  for (;;) {
    const ssize_t got = ::read(m_state->master.Get(), buffer.data(), buffer.size());
    if (got >= 0) return {static_cast<std::size_t>(got), {}};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EIO) return {0, {}};  // EIO: nobody on the line
    return {0, ErrorFromSystem(errno, m_state->devicePath)};
  }
}

// Example: with 100 bytes, a first pass that takes 60 leaves 40, then waits for POLLOUT and
// retries. Every wait uses the same deadline, so timeout bounds the whole call.
Error PseudoTerminal::Write(std::span<const std::uint8_t> data, std::chrono::milliseconds timeout) {
  const Deadline deadline(timeout);
  while (!data.empty()) {
    Result<std::size_t> put = WriteAvailable(data);
    if (!put.ok()) return put.error;
    data = data.subspan(put.value);
    if (data.empty()) break;
    const int ready = WaitUntil(m_state->master.Get(), POLLOUT, deadline);
    if (ready < 0) return ErrorFromSystem(errno, m_state->devicePath);
    if (ready == 0) {
      return MakeError(ErrorCode::kTimedOut, m_state->devicePath, "the port takes no more bytes");
    }
  }
  return {};
}

// Returns after the first successful read, which may be shorter than the buffer. A timeout gives 0
// with no error, while EIO is reported as an error here.
Result<std::size_t> PseudoTerminal::Read(std::span<std::uint8_t> buffer,
                                         std::chrono::milliseconds timeout) {
  if (!m_state->master.Valid()) return {0, ErrorFromSystem(EBADF, m_state->devicePath)};
  if (buffer.empty()) return {0, {}};
  const Deadline deadline(timeout);
  for (;;) {
    const ssize_t got = ::read(m_state->master.Get(), buffer.data(), buffer.size());
    if (got >= 0) return {static_cast<std::size_t>(got), {}};
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return {0, ErrorFromSystem(errno, m_state->devicePath)};
    const int ready = WaitUntil(m_state->master.Get(), POLLIN, deadline);
    if (ready < 0) return {0, ErrorFromSystem(errno, m_state->devicePath)};
    if (ready == 0) return {0, {}};
  }
}

// Drains the watch in batches of up to 4096 bytes until read gives EAGAIN or 0.
void PseudoTerminal::CountWatchEvents() {
  if (!m_state->watch.Valid()) return;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(m_state->watch.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;  // EAGAIN: all taken
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      if ((event.mask & IN_OPEN) != 0) ++m_state->openers;
      // The guard keeps the count from going below zero on a close whose open was never counted.
      if ((event.mask & IN_CLOSE) != 0 && m_state->openers > 0) --m_state->openers;
      // Lost events: the count is unknown; take the line as free, so the
      // next opener is not locked out.
      if ((event.mask & IN_Q_OVERFLOW) != 0) m_state->openers = 0;
      // Events vary in length: a header plus len bytes of name. A watch on the file itself gives
      // events with len 0, so at advances by exactly sizeof(inotify_event) for each one.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

// Works through the keeper because the exclusive flag belongs to the tty rather than to one
// descriptor. It checks the flag, drains events, clears the flag only when the count is zero, then
// drains again and restores the flag if someone opened meanwhile.
void PseudoTerminal::ReleaseLeftExclusivity() {
  const int keeper = m_state->keeper.Get();
  int held = 0;
  if (::ioctl(keeper, TIOCGEXCL, &held) != 0 || held == 0) return;  // nothing left behind
  // An opener sets the flag only after its open, whose event is queued by
  // then: if the flag is a newcomer's, its open is in the watch now.
  CountWatchEvents();
  if (m_state->openers > 0) return;
  ::ioctl(keeper, TIOCNXCL);
  // One that came between the look and the clear gets its hold back.
  CountWatchEvents();
  if (m_state->openers > 0) ::ioctl(keeper, TIOCEXCL);
}

// Compares the count before and after draining. From 1 to 0 gives kLastLeft and releases the flag,
// and from 0 to 1 gives kFirstArrived. An open and a close in one batch starting from 0 ends at 0,
// which gives kUnchanged.
PseudoTerminal::Openers PseudoTerminal::TakeWatchEvents() {
  const int before = m_state->openers;
  CountWatchEvents();
  if (before > 0 && m_state->openers == 0) {
    ReleaseLeftExclusivity();
    return Openers::kLastLeft;
  }
  if (before == 0 && m_state->openers > 0) return Openers::kFirstArrived;
  return Openers::kUnchanged;
}

// The watch is closed first, so the keeper's own close is never counted.
void PseudoTerminal::HangUp() {
  m_state->watch.Reset();
  m_state->keeper.Reset();
  m_state->master.Reset();
}

}  // namespace platform
