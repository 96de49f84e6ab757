// What a port name may lead to, and what opening and closing a port leave
// behind for others: only serial ports open, another program's exclusive
// hold is respected even by root, and the line settings come back on close.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/line_settings.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/serial_device.h"
#include "tests/support/published_terminal.h"
#include "tests/support/temp_port_directory.h"
#include "tests/support/row_name.h"

namespace {

namespace fs = std::filesystem;
using platform::ErrorCode;

// A descriptor of the test's own, closed at the end of the scope.
struct OwnFd {
  int fd = -1;
  explicit OwnFd(int f) : fd(f) {}
  ~OwnFd() {
    if (fd >= 0) ::close(fd);
  }
  OwnFd(const OwnFd&) = delete;
  OwnFd& operator=(const OwnFd&) = delete;
};

bool HeldExclusively(int fd) {
  int held = 0;
  return ::ioctl(fd, TIOCGEXCL, &held) == 0 && held != 0;
}

class PortSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.ok());
    ASSERT_TRUE(OpenPublishedTerminal(200, m_far));
  }

  void Link(std::uint32_t n, const std::string& target) {
    fs::create_symlink(target, m_dir.Path() + "/COM" + std::to_string(n));
  }

  TempPortDirectory m_dir;
  std::unique_ptr<platform::PseudoTerminal> m_far;
};

struct Target {
  const char* name;
  std::string path;  // "" = a pseudo-terminal master of the test's own
};

void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }

class NotASerialPort : public PortSafety, public ::testing::WithParamInterface<Target> {};

TEST_P(NotASerialPort, IsRefusedAndNotListed) {
  const Target& target = GetParam();
  std::string path = target.path;
  int master = -1;
  if (path.empty()) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    path = "/proc/self/fd/" + std::to_string(master);
  }
  const OwnFd keep(master);
  if (path == "FILE") {
    path = m_dir.Base() + "/plain-file";
    std::ofstream(path) << "not a device";
  }
  if (path == "DIRECTORY") path = m_dir.Base();
  Link(5, path);
  auto opened = platform::OpenSerialPort("COM5");
  EXPECT_EQ(opened.error.code, ErrorCode::kNotSerialPort) << opened.error.text;
  EXPECT_TRUE(opened.error.text.starts_with("COM5 (")) << opened.error.text;
  EXPECT_TRUE(opened.error.text.ends_with("): not a serial port")) << opened.error.text;
  auto byPath = platform::OpenSerialDevice(path);
  EXPECT_EQ(byPath.error.code, ErrorCode::kNotSerialPort) << byPath.error.text;
}

INSTANTIATE_TEST_SUITE_P(Targets, NotASerialPort,
                         ::testing::Values(Target{"ControllingTerminalAlias", "/dev/tty"},
                                           Target{"PseudoTerminalMultiplexer", "/dev/ptmx"},
                                           Target{"PseudoTerminalMaster", ""},
                                           Target{"NullDevice", "/dev/null"},
                                           Target{"RegularFile", "FILE"},
                                           Target{"Directory", "DIRECTORY"}),
                         test_support::RowName<Target>);

TEST_F(PortSafety, OwnControllingTerminalIsRefused) {
  // A child in a session of its own takes the pseudo-terminal as its
  // controlling terminal, then asks for it as a port.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setsid() < 0) ::_exit(2);
    const int terminal = ::open(m_far->DevicePath().c_str(), O_RDWR);  // no O_NOCTTY: ours now
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(3);
    auto opened = platform::OpenSerialPort("COM200");
    ::_exit(opened.error.code == ErrorCode::kNotSerialPort ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened as a port; 2, 3: the child's set-up failed";
}

TEST_F(PortSafety, AnotherProgramsExclusiveHoldStandsEvenForRoot) {
  // Another program holds the device with TIOCEXCL alone (no flock).
  const OwnFd other(::open(m_far->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_GE(other.fd, 0);
  ASSERT_EQ(::ioctl(other.fd, TIOCEXCL), 0);

  auto opened = platform::OpenSerialPort("COM200");
  EXPECT_EQ(opened.error.code, ErrorCode::kBusy);
  EXPECT_EQ(opened.error.text, "COM200 (" + m_far->DevicePath() + "): Device or resource busy");
  opened.value.reset();
  EXPECT_TRUE(HeldExclusively(other.fd)) << "the probe lifted the other program's hold";
}

TEST_F(PortSafety, CloseRestoresTheLineSettingsTheDeviceHad) {
  // Another program left the device cooked, at 4800 baud with odd parity.
  const OwnFd other(::open(m_far->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
  ASSERT_GE(other.fd, 0);
  termios cooked{};
  ASSERT_EQ(::tcgetattr(other.fd, &cooked), 0);
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_oflag |= OPOST | ONLCR;
  ::cfsetspeed(&cooked, B4800);
  ASSERT_EQ(::tcsetattr(other.fd, TCSANOW, &cooked), 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(other.fd, &before), 0);

  {
    auto opened = platform::OpenSerialPort("COM200");
    ASSERT_TRUE(opened.ok()) << opened.error.text;
    ASSERT_TRUE(platform::SetLine(*opened.value, {115200, platform::Parity::kNone}).ok());
    termios raw{};
    ASSERT_EQ(::tcgetattr(other.fd, &raw), 0);
    EXPECT_EQ(raw.c_lflag & ICANON, 0U);  // ours while open
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(other.fd, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
}

}  // namespace
