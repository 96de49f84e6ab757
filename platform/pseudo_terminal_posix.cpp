/*
 * Runs the virtual line on POSIX through the master end of a pseudo-terminal, opened non-blocking,
 * while a slave descriptor opened at once keeps the raw settings. Write and Read retry on EINTR
 * and, on EAGAIN, poll the master against one deadline taken at entry, so `timeout` bounds the
 * whole call and not each wait. Publish and Unpublish add and remove one symbolic link in the port
 * directory. HangUp sets both descriptors to -1, which Read and Write then answer with EBADF.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/port_names.h"
#include "platform/pseudo_terminal.h"
#include "platform/system_error.h"

namespace platform {

struct PseudoTerminal::State {
  int master = -1;
  // Held open so the line stays up (the master would read EIO) while no port
  // has the device open, and so its raw settings are kept from the start.
  int slave = -1;
  std::string devicePath;
  std::string published;  // path of our COM<n> link, "" when none
  std::uint32_t publishedNumber = 0;
};

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Rounds up, so 0.2 ms left becomes 1 ms and not a 0 that would make poll return at once; a
// deadline already passed gives 0, a check without waiting.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// POLLIN/POLLOUT on `fd` before the deadline: 1 ready, 0 timed out, -1 error.
int WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd p{fd, events, 0};
  for (;;) {
    // Each retry after a signal takes the time left from the same deadline, so interruptions do
    // not lengthen the wait.
    const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (ready >= 0) return ready;
    if (errno != EINTR) return -1;
  }
}

Error MakePortDirectory() {
  const fs::path directory = PortDirectory();
  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) return ErrorFromSystem(ec.value(), directory.string());
  // chmod also applies to a directory that was there already, so it ends up owner-only whatever it
  // was made with; parents that create_directories made keep their default mode.
  if (::chmod(directory.c_str(), S_IRWXU) != 0) return ErrorFromSystem(errno, directory.string());
  return {};
}

}  // namespace

PseudoTerminal::PseudoTerminal(std::unique_ptr<State> state) : state_(std::move(state)) {}

PseudoTerminal::~PseudoTerminal() {
  Unpublish();
  HangUp();
}

Result<std::unique_ptr<PseudoTerminal>> PseudoTerminal::Open() {
  auto state = std::make_unique<State>();
  // The object exists before the first system call, so each failed step below returns through its
  // destructor, which closes whatever was opened so far.
  std::unique_ptr<PseudoTerminal> terminal(new PseudoTerminal(std::move(state)));
  State& s = *terminal->state_;
  // O_NONBLOCK makes reads and writes on the master return EAGAIN rather than block; Read and
  // Write turn that into a poll against their deadline.
  s.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (s.master < 0) return {{}, ErrorFromSystem(errno, "pseudo-terminal")};
  if (::grantpt(s.master) != 0 || ::unlockpt(s.master) != 0) {
    return {{}, ErrorFromSystem(errno, "pseudo-terminal")};
  }
  char name[128] = {};
  // ptsname_r returns its error number rather than setting errno; a name longer than the 128-byte
  // buffer fails here.
  if (const int err = ::ptsname_r(s.master, name, sizeof name); err != 0) {
    return {{}, ErrorFromSystem(err, "pseudo-terminal")};
  }
  s.devicePath = name;
  s.slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (s.slave < 0) return {{}, ErrorFromSystem(errno, s.devicePath)};
  termios raw{};
  if (::tcgetattr(s.slave, &raw) != 0) return {{}, ErrorFromSystem(errno, s.devicePath)};
  ::cfmakeraw(&raw);
  // cfmakeraw turns off echo, line editing and character translation and sets 8 data bits; TCSANOW
  // applies that at once.
  if (::tcsetattr(s.slave, TCSANOW, &raw) != 0) return {{}, ErrorFromSystem(errno, s.devicePath)};
  return {std::move(terminal), {}};
}

const std::string& PseudoTerminal::DevicePath() const { return state_->devicePath; }

std::uint32_t PseudoTerminal::PublishedNumber() const { return state_->publishedNumber; }

Error PseudoTerminal::Publish(std::uint32_t n) {
  // Publishing again first drops the old link; if the new link fails, the object stays unpublished
  // and PublishedNumber gives 0.
  Unpublish();
  if (Error made = MakePortDirectory(); !made.ok()) return made;
  const std::string link = PortDirectory() + "/COM" + std::to_string(n);
  if (::symlink(state_->devicePath.c_str(), link.c_str()) != 0) {
    const int err = errno;
    Error error = ErrorFromSystem(err, link);
    // symlink refuses any existing entry at the name, including a link left by another process,
    // and that becomes kBusy.
    if (err == EEXIST) error.code = ErrorCode::kBusy;
    return error;
  }
  // Recorded only after the link was made, so Unpublish removes only a link this object created.
  state_->published = link;
  state_->publishedNumber = n;
  return {};
}

void PseudoTerminal::Unpublish() {
  if (state_->published.empty()) return;
  ::unlink(state_->published.c_str());
  state_->published.clear();
  state_->publishedNumber = 0;
}

Error PseudoTerminal::Write(std::span<const std::uint8_t> data, std::chrono::milliseconds timeout) {
  if (state_->master < 0) return ErrorFromSystem(EBADF, state_->devicePath);
  const Clock::time_point deadline = Clock::now() + timeout;
  while (!data.empty()) {
    const ssize_t put = ::write(state_->master, data.data(), data.size());
    if (put > 0) {
      // A partial write moves the span on: 100 bytes with 60 taken leaves 40 for the next attempt.
      data = data.subspan(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) return ErrorFromSystem(errno, state_->devicePath);
    // A return of 0 also reaches this poll, like EAGAIN; with a zero timeout one write is tried
    // and the poll does not wait.
    const int ready = WaitFor(state_->master, POLLOUT, deadline);
    if (ready < 0) return ErrorFromSystem(errno, state_->devicePath);
    if (ready == 0) {
      return MakeError(ErrorCode::kTimedOut, state_->devicePath, "the port takes no more bytes");
    }
  }
  return {};
}

Result<std::size_t> PseudoTerminal::Read(std::span<std::uint8_t> buffer,
                                         std::chrono::milliseconds timeout) {
  if (state_->master < 0) return {0, ErrorFromSystem(EBADF, state_->devicePath)};
  if (buffer.empty()) return {0, {}};
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    const ssize_t got = ::read(state_->master, buffer.data(), buffer.size());
    // A read of 0 bytes returns 0 as well, the same as a time-out with nothing received.
    if (got >= 0) return {static_cast<std::size_t>(got), {}};
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return {0, ErrorFromSystem(errno, state_->devicePath)};
    const int ready = WaitFor(state_->master, POLLIN, deadline);
    if (ready < 0) return {0, ErrorFromSystem(errno, state_->devicePath)};
    if (ready == 0) return {0, {}};
  }
}

void PseudoTerminal::HangUp() {
  if (state_->master >= 0) ::close(state_->master);
  if (state_->slave >= 0) ::close(state_->slave);
  // Resetting to -1 makes a second HangUp, such as the destructor's after an explicit one, close
  // nothing twice.
  state_->master = -1;
  state_->slave = -1;
}

}  // namespace platform
