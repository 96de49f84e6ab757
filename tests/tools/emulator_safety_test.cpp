// What the emulated module leaves to others: its links lead nowhere once it
// has gone however it ended, it never lifts a live opener's exclusive hold,
// and nothing that arrives on its line makes it grow or lag without bound.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frames/frames.h"
#include "platform/port_names.h"
#include "protocol/VeskSerial.h"
#include "tests/support/temp_port_directory.h"
#include "tests/support/emulator_process.h"
#include "tests/support/notification_window.h"
#include "tests/support/row_name.h"

namespace {

namespace fs = std::filesystem;
using test_support::EmulatorProcess;

// VmRSS of a process, in KiB; -1 when it cannot be read.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

class EmulatorSafety : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_ports.ok()); }

  testing::AssertionResult Start(EmulatorProcess& module, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--port-dir", m_ports.Path()};
    args.insert(args.end(), more.begin(), more.end());
    return module.Start(args, m_ports.Base() + "/emulator-" + std::to_string(m_started++) + ".err");
  }

  bool LinkExists(std::uint32_t n) const {
    return fs::is_symlink(fs::symlink_status(m_ports.Path() + "/COM" + std::to_string(n)));
  }
  bool LockExists(std::uint32_t n) const {
    return fs::exists(fs::symlink_status(m_ports.Path() + "/.COM" + std::to_string(n) + ".lock"));
  }

  TempPortDirectory m_ports;
  int m_started = 0;
};

TEST_F(EmulatorSafety, KilledEmulatorsLinksLeadNowhereAndTheNextStartClearsThemAll) {
  constexpr std::uint32_t kKilled = 10;
  std::vector<std::unique_ptr<EmulatorProcess>> killed;
  for (std::uint32_t i = 0; i < kKilled; ++i) {
    killed.push_back(std::make_unique<EmulatorProcess>());
    ASSERT_TRUE(Start(*killed.back()));
  }
  for (auto& module : killed) module->Signal(SIGKILL);
  for (std::uint32_t n = 200; n < 200 + kKilled; ++n) {
    ASSERT_TRUE(LinkExists(n)) << "COM" << n;  // what SIGKILL leaves behind
    // Its pseudo-terminal's number may be another program's by now.
    EXPECT_EQ(platform::ResolvePortName("COM" + std::to_string(n)), std::nullopt) << "COM" << n;
  }

  EmulatorProcess next;
  ASSERT_TRUE(Start(next));
  EXPECT_EQ(next.Number(), 200U);
  for (std::uint32_t n = 201; n < 200 + kKilled; ++n) {
    EXPECT_FALSE(LinkExists(n)) << "COM" << n;
    EXPECT_FALSE(LockExists(n)) << "COM" << n;
  }
  EXPECT_EQ(platform::ResolvePortName("COM200"), next.Device());
}

struct StopSignal {
  const char* name;
  int number;
};

void PrintTo(const StopSignal& signal, std::ostream* os) { *os << signal.name; }

class EmulatorStopSignal : public EmulatorSafety, public testing::WithParamInterface<StopSignal> {};

TEST_P(EmulatorStopSignal, EndsCleanlyAndTakesItsLinkAndLock) {
  EmulatorProcess module;
  ASSERT_TRUE(Start(module));
  ASSERT_TRUE(LinkExists(module.Number()));
  const int status = module.Signal(GetParam().number);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_FALSE(LinkExists(module.Number()));
  EXPECT_FALSE(LockExists(module.Number()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EmulatorStopSignal,
                         testing::Values(StopSignal{"SIGTERM", SIGTERM}, StopSignal{"SIGINT", SIGINT},
                                         StopSignal{"SIGHUP", SIGHUP}, StopSignal{"SIGQUIT", SIGQUIT},
                                         StopSignal{"SIGUSR1", SIGUSR1}, StopSignal{"SIGUSR2", SIGUSR2},
                                         StopSignal{"SIGALRM", SIGALRM},
                                         StopSignal{"SIGRTMIN", SIGRTMIN}),
                         test_support::RowName<StopSignal>);

TEST_F(EmulatorSafety, NeverLiftsTheExclusiveHoldOfALiveOpener) {
  // Openers that come and go back to back, each setting the exclusive flag
  // and clearing it before it leaves: the emulator's care for a flag a
  // vanished opener left must never reach the opener that is there now.
  EmulatorProcess module;
  ASSERT_TRUE(Start(module));
  constexpr int kCycles = 3000;
  int lifted = 0;
  for (int i = 0; i < kCycles; ++i) {
    const int fd = ::open(module.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "cycle " << i;
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    int held = 0;
    ASSERT_EQ(::ioctl(fd, TIOCGEXCL, &held), 0);
    if (held == 0) ++lifted;
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
  }
  EXPECT_EQ(lifted, 0) << "of " << kCycles << " openers";
}

TEST_F(EmulatorSafety, KilledOpenersLeftoverHoldIsClearedForTheNextOne) {
  EmulatorProcess module;
  ASSERT_TRUE(Start(module));
  // An opener that sets the flag and vanishes without clearing it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open(module.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ::_exit(fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const auto deadline = std::chrono::steady_clock::now() + test_support::kPatience;
  int held = 1;
  while (held != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int fd = ::open(module.Device().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    ::ioctl(fd, TIOCGEXCL, &held);
    ::close(fd);
  }
  EXPECT_EQ(held, 0);
}

TEST_F(EmulatorSafety, AFloodNeitherGrowsItNorDelaysTheNextAnswer) {
  // 1 MiB of read requests at once: at 9600 Bd a real line would be busy
  // for nearly twenty minutes. The module keeps what fits in its receive
  // buffer and a few answers, and drops the rest.
  EmulatorProcess module;
  ASSERT_TRUE(Start(module, {"--baud", "9600"}));
  test_support::NotificationWindow window;
  VeskSerial serial;
  serial.SetNotify(window.Handle(), window.MessageId());
  ASSERT_EQ(serial.Config(module.Number(), 9600, 0), 1) << serial.LastErrorText();
  const long before = ResidentKiB(module.Pid());
  ASSERT_GT(before, 0);

  std::vector<std::uint8_t> flood;
  while (flood.size() < 1024 * 1024) {
    flood.insert(flood.end(), ReadRequest().begin(), ReadRequest().end());
  }
  ASSERT_EQ(serial.Write(flood.data(), static_cast<std::uint32_t>(flood.size())), 1);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the kept answers go out
  const std::size_t answered = window.Verdicts().size();
  ASSERT_EQ(serial.ReadAll(), 1);
  EXPECT_TRUE(window.WaitForCount(answered + 1)) << "no answer after the flood";
  EXPECT_LT(ResidentKiB(module.Pid()) - before, 4 * 1024) << "KiB grown";
}

}  // namespace
