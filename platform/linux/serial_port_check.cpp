#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/linux/serial_port_check.h"

namespace platform {
namespace {

// Linux's device numbers for the terminals that are not ports.
constexpr unsigned kVirtualConsoleMajor = 4;  // minors below 64; ttyS from 64
constexpr unsigned kFirstSerialMinorOfMajor4 = 64;
constexpr unsigned kTerminalAliasMajor = 5;  // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned kLegacyPtyMasterMajor = 2;
constexpr unsigned kFirstPtyMasterMajor = 128;
constexpr unsigned kLastPtyMasterMajor = 135;
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

Error NotSerialPort(const std::string& label) {
  return MakeError(ErrorCode::kNotSerialPort, label, "not a serial port");
}

// The device's class as sysfs names it ("tty", "misc", ...); "" when sysfs
// does not know the device. Pseudo-terminal slaves have no sysfs entry.
std::string SysfsClass(dev_t device) {
  const std::string link = "/sys/dev/char/" + std::to_string(major(device)) + ":" +
                           std::to_string(minor(device)) + "/subsystem";
  std::array<char, 512> target{};
  const ssize_t got = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (got <= 0) return "";
  const std::string path(target.data(), static_cast<std::size_t>(got));
  return path.substr(path.find_last_of('/') + 1);
}

bool SysfsPresent() { return ::access("/sys/dev/char", F_OK) == 0; }

}  // namespace

bool IsPseudoTerminalSlave(const struct stat& node) {
  const unsigned devMajor = major(node.st_rdev);
  return S_ISCHR(node.st_mode) && devMajor >= kFirstPtySlaveMajor && devMajor <= kLastPtySlaveMajor;
}

Error CheckSerialPortNode(const struct stat& node, const std::string& label) {
  if (!S_ISCHR(node.st_mode)) return NotSerialPort(label);
  if (IsPseudoTerminalSlave(node)) return {};
  const unsigned devMajor = major(node.st_rdev);
  const bool virtualConsole =
      devMajor == kVirtualConsoleMajor && minor(node.st_rdev) < kFirstSerialMinorOfMajor4;
  const bool ptyMaster = devMajor == kLegacyPtyMasterMajor ||
                         (devMajor >= kFirstPtyMasterMajor && devMajor <= kLastPtyMasterMajor);
  if (devMajor == kTerminalAliasMajor || virtualConsole || ptyMaster) return NotSerialPort(label);
  // Without sysfs (a bare container) the checks on the open descriptor decide.
  if (SysfsPresent() && SysfsClass(node.st_rdev) != "tty") return NotSerialPort(label);
  return {};
}

Error CheckSerialPortOpened(int fd, const std::string& label) {
  int discipline = 0;
  if (::ioctl(fd, TIOCGETD, &discipline) != 0) return NotSerialPort(label);
  // Only a master answers with its terminal's number.
  unsigned int ptyNumber = 0;
  if (::ioctl(fd, TIOCGPTN, &ptyNumber) == 0) return NotSerialPort(label);
  // A terminal tells its session only to a process it is the controlling
  // terminal of: then it is the user's own terminal, not a port.
  pid_t session = 0;
  if (::ioctl(fd, TIOCGSID, &session) == 0) return NotSerialPort(label);
  return {};
}

}  // namespace platform
