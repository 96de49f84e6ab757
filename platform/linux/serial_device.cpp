#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "platform/posix/deadline.h"
#include "platform/line_settings.h"
#include "platform/linux/path_node.h"
#include "platform/port_names.h"
#include "platform/linux/handles.h"
#include "platform/serial_device.h"
#include "platform/backend.h"
#include "platform/linux/serial_port_check.h"
#include "platform/system_error.h"
#include "platform/posix/termios_settings.h"

namespace platform {
namespace {

// The device may take tcsetattr and still keep some of its old settings
// (tcsetattr succeeds when any of them changed), so read back what counts.
bool LineMatches(const termios& wanted, const termios& got) {
  constexpr tcflag_t kLineFlags = CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS;
  return cfgetospeed(&got) == cfgetospeed(&wanted) && cfgetispeed(&got) == cfgetispeed(&wanted) &&
         (got.c_cflag & kLineFlags) == (wanted.c_cflag & kLineFlags);
}

Error WithLabel(Error error, const std::string& label) {
  error.text = ErrorText(label, error.text);
  return error;
}

}  // namespace

template <>
void BackendRelease<SerialDevice>::operator()(SerialDevice* device) const noexcept {
  if (device == nullptr) return;
  if (device->fd >= 0) {
    // Nobody finds a device left raw at our rate: what it had comes back.
    if (device->restoreLine) ::tcsetattr(device->fd, TCSANOW, &device->before);
    // The exclusive flag belongs to the tty, not to this open file: clear it
    // only when this handle set it, so a later opener is not refused by it.
    if (device->exclusive) ::ioctl(device->fd, TIOCNXCL);
    ::close(device->fd);  // also releases the flock
  }
  delete device;
}

namespace {

// Opens the node that `pathFd` (an O_PATH descriptor) stands for, so the
// node checked is the node opened, whatever happens to the path meanwhile.
int ReopenForReadWrite(int pathFd) {
  const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
  return OpenRetrying(self.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

Result<SerialHandle> OpenExclusively(const std::string& path, const std::string& label) {
  const Result<PathNode> node = OpenPathNode(path, label);
  if (!node.ok()) return {{}, node.error};
  if (Error notPort = CheckSerialPortNode(node.value.status, label); !notPort.ok()) return {{}, notPort};
  const int fd = ReopenForReadWrite(node.value.fd.Get());
  if (fd < 0) return {{}, ErrorFromSystem(errno, label)};
  SerialHandle device(new SerialDevice{fd, label, IsPseudoTerminalSlave(node.value.status), false});

  if (Error checked = CheckSerialPortOpened(fd, label); !checked.ok()) return {{}, checked};
  if (::tcgetattr(fd, &device->before) != 0) return {{}, ErrorFromSystem(errno, label)};
  // Held exclusively by another program: root gets past TIOCEXCL, but must
  // neither share the device nor, by clearing the flag on close, open it to all.
  int heldExclusively = 0;
  if (::ioctl(fd, TIOCGEXCL, &heldExclusively) == 0 && heldExclusively != 0) {
    return {{}, ErrorFromSystem(EBUSY, label)};
  }
  // TIOCEXCL keeps out every later opener but root; the advisory lock keeps
  // out root too, and any second open by this program.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return {{}, ErrorFromSystem(errno, label)};
  if (::ioctl(fd, TIOCEXCL) != 0) return {{}, ErrorFromSystem(errno, label)};
  device->exclusive = true;
  device->restoreLine = true;
  return {std::move(device), {}};
}

std::optional<PortTarget> PortOpenTarget(std::uint32_t n) {
  const std::optional<std::string> path = ResolvePortName(ShortPortName(n));
  if (!path) return std::nullopt;
  return PortTarget{*path, PortLabel(n, *path)};
}

const std::string& DeviceLabel(const SerialDevice& device) { return device.label; }

bool IsVirtualLine(const SerialDevice& device) { return device.isVirtual; }

Error SetLine(SerialDevice& device, const LineSetting& setting) {
  Result<termios> wanted = MakeLineTermios(setting);
  if (!wanted.ok()) return WithLabel(wanted.error, device.label);
  termios settings = wanted.value;
  if (device.isVirtual) {
    // A pseudo-terminal carries no parity bit: the kernel clears PARENB, and
    // glibc may refuse even parity on one outright. Ask for none.
    settings.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD);
    settings.c_iflag &= ~static_cast<tcflag_t>(INPCK);
  }
  if (::tcsetattr(device.fd, TCSANOW, &settings) != 0) return ErrorFromSystem(errno, device.label);

  if (!device.isVirtual) {
    termios got{};
    if (::tcgetattr(device.fd, &got) != 0) return ErrorFromSystem(errno, device.label);
    if (!LineMatches(settings, got)) {
      return MakeError(ErrorCode::kSettingRefused, device.label,
                       "the device did not take " + std::to_string(setting.baud) + " baud, parity " +
                           std::string(ParityName(setting.parity)));
    }
    // A device without modem-control lines (ENOTTY, EINVAL) has none to drop.
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (::ioctl(device.fd, TIOCMBIC, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
      return ErrorFromSystem(errno, device.label);
    }
  }
  return {};
}

Error Purge(SerialDevice& device, Queue queue) {
  int which = TCIOFLUSH;
  switch (queue) {
    case Queue::kInput:
      which = TCIFLUSH;
      break;
    case Queue::kOutput:
      // On a pseudo-terminal TCOFLUSH would empty the far side's receive
      // queue: bytes a wire would already have delivered.
      if (device.isVirtual) return {};
      which = TCOFLUSH;
      break;
    case Queue::kBoth:
      which = device.isVirtual ? TCIFLUSH : TCIOFLUSH;
      break;
  }
  if (::tcflush(device.fd, which) != 0) return ErrorFromSystem(errno, device.label);
  return {};
}

Result<std::size_t> BytesWaiting(SerialDevice& device) {
  int waiting = 0;
  if (::ioctl(device.fd, FIONREAD, &waiting) != 0) return {0, ErrorFromSystem(errno, device.label)};
  return {waiting > 0 ? static_cast<std::size_t>(waiting) : 0U, {}};
}

Result<std::size_t> ReadWaiting(SerialDevice& device, std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return {0, {}};
  for (;;) {
    const ssize_t got = ::read(device.fd, buffer.data(), buffer.size());
    if (got > 0) return {static_cast<std::size_t>(got), {}};
    if (got == 0) {
      return {0, MakeError(ErrorCode::kHungUp, device.label, "the line has hung up")};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {0, {}};
    return {0, ErrorFromSystem(errno, device.label)};
  }
}

Result<std::size_t> WriteAttempt(SerialDevice& device, std::span<const std::uint8_t> data,
                                 std::chrono::milliseconds timeout, const Event* cancel) {
  if (data.empty()) return {0, {}};
  const Deadline deadline(timeout);
  // poll() skips an entry with a negative descriptor: no cancel event, no watch.
  pollfd fds[2] = {{device.fd, POLLOUT, 0}, {cancel != nullptr ? cancel->fd : -1, POLLIN, 0}};
  const pollfd& p = fds[0];
  const int ready = PollUntil(fds, 2, deadline);
  if (ready < 0) return {0, ErrorFromSystem(errno, device.label)};
  if (ready == 0) {
    return {0, MakeError(ErrorCode::kTimedOut, device.label,
                         "the line took no byte within " + std::to_string(timeout.count()) + " ms")};
  }
  if ((fds[1].revents & POLLIN) != 0) {
    return {0, MakeError(ErrorCode::kCancelled, device.label, "the port was closed during the write")};
  }
  if ((p.revents & POLLNVAL) != 0) return {0, ErrorFromSystem(EBADF, device.label)};
  // Even with POLLHUP or POLLERR alone, write() tells precisely what is wrong.
  for (;;) {
    const ssize_t put = ::write(device.fd, data.data(), data.size());
    if (put >= 0) return {static_cast<std::size_t>(put), {}};
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return {0, {}};
    return {0, ErrorFromSystem(errno, device.label)};
  }
}

Result<WaitOutcome> WaitForInputOrStop(SerialDevice* port, const Event* stop) {
  if (stop == nullptr) {
    return {{}, MakeError(ErrorCode::kInvalidArgument, "wait", "no stop event")};
  }
  // poll() skips entries with a negative descriptor: a null port waits for
  // the stop event alone.
  pollfd fds[2] = {{stop->fd, POLLIN, 0}, {port != nullptr ? port->fd : -1, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) > 0) break;
    if (errno != EINTR) return {{}, ErrorFromSystem(errno, "wait")};
  }
  if (((fds[0].revents | fds[1].revents) & POLLNVAL) != 0) {
    return {{}, ErrorFromSystem(EBADF, "wait")};
  }
  WaitOutcome outcome;
  outcome.stopSignalled = (fds[0].revents & POLLIN) != 0;
  outcome.portHungUp = (fds[1].revents & (POLLHUP | POLLERR)) != 0;
  outcome.portReady = outcome.portHungUp || (fds[1].revents & POLLIN) != 0;
  return {outcome, {}};
}

}  // namespace platform
