// A stop signal while vesk7t-cli talks to a module: the exchange under way
// gets its answer, no further request goes out, the port is put back as it
// was found, the tool says what the module got and ends with status 130.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"

namespace {

using namespace cli_test;

// Every answer of these modules comes this long after its request, so a
// signal sent once the request has arrived meets the exchange under way.
const Args kSlowAnswers = {"--delay", "2000"};
const std::string kLongTimeout = "20000";

// The line settings of `device` and whether an opener holds it exclusively.
struct LineState {
  speed_t speed = 0;
  tcflag_t cflag = 0;
  tcflag_t lflag = 0;
  int exclusive = -1;
};

LineState LineOf(const std::string& device) {
  LineState state;
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return state;
  termios t{};
  if (::tcgetattr(fd, &t) == 0) {
    state.speed = ::cfgetospeed(&t);
    state.cflag = t.c_cflag;
    state.lflag = t.c_lflag;
  }
  ::ioctl(fd, TIOCGEXCL, &state.exclusive);
  ::close(fd);
  return state;
}

// Sets the device to 1200 Bd, so that settings the tool did not put back show.
void SetLineTo1200(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::cfsetspeed(&t, B1200);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
  ::close(fd);
}

struct StopSignal {
  const char* name;
  int number;
};

class AStopSignal : public CliTest, public ::testing::WithParamInterface<StopSignal> {};

TEST_P(AStopSignal, DuringAWriteLetsItsEchoComeThenSaysWrittenNotVerified) {
  test_support::EmulatorProcess& module = StartModule(kSlowAnswers);
  SetLineTo1200(module.Device());
  const LineState before = LineOf(module.Device());

  CliProcess cli({"write", "-p", module.Name(), "--net", "5", "--timeout", kLongTimeout}, m_runtime);
  ASSERT_TRUE(AwaitInModuleLog("write request")) << ModuleLog();
  cli.Signal(GetParam().number);
  const CliResult r = cli.Finish();
  EXPECT_EQ(r.exitCode, kInterrupted) << r.err;
  EXPECT_EQ(r.out, "net id: 0 -> 5\n" + module.Name() + ": written, not verified\n");
  EXPECT_EQ(WithoutKeptLines(r.err), "vesk7t-cli: " + module.Name() + ": interrupted by " +
                                         GetParam().name + ": written, not verified\n");
  EXPECT_EQ(CountInModuleLog("read request"), 1U) << "no read-back after the signal: " << ModuleLog();

  // Put back as it was: the line settings, and no exclusive hold.
  const LineState after = LineOf(module.Device());
  EXPECT_EQ(after.speed, before.speed);
  EXPECT_EQ(after.cflag, before.cflag);
  EXPECT_EQ(after.lflag, before.lflag);
  EXPECT_EQ(after.exclusive, 0);
  const CliResult held = Cli({"read", "-p", module.Name(), "--json", "--timeout", kLongTimeout});
  ASSERT_EQ(held.exitCode, 0) << held.err;
  EXPECT_EQ(Json::parse(held.out)["net_id"], 5);
}

INSTANTIATE_TEST_SUITE_P(Cli, AStopSignal,
                         ::testing::Values(StopSignal{"SIGINT", SIGINT}, StopSignal{"SIGTERM", SIGTERM},
                                           StopSignal{"SIGHUP", SIGHUP}),
                         test_support::RowName<StopSignal>);

// The record read, the file is not made: neither the profile nor anything
// half-written is left.
TEST_F(CliTest, AnInterruptedExportLeavesNoFile) {
  test_support::EmulatorProcess& module = StartModule(kSlowAnswers);
  const std::string directory = m_runtime + "/out";
  fs::create_directory(directory);
  const std::string output = directory + "/module.json";
  CliProcess cli({"export", "-p", module.Name(), "-o", output, "--timeout", kLongTimeout}, m_runtime);
  ASSERT_TRUE(AwaitInModuleLog("read request")) << ModuleLog();
  cli.Signal(SIGINT);
  const CliResult r = cli.Finish();
  EXPECT_EQ(r.exitCode, kInterrupted) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: " + output + ": interrupted by SIGINT: not written\n");
  EXPECT_TRUE(fs::is_empty(directory));
}

}  // namespace
