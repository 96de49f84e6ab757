// A stop signal while vesk7t-cli talks to a module: no further request goes
// out, the wait for an answer ends (a write's echo is awaited only as long as
// it takes on the line), the port is put back as it was found, the tool says
// what the module got and ends with status 130.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "frames/frame_layout.h"
#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"

namespace {

using namespace cli_test;

// Every answer of these modules comes this long after its request, so a
// signal sent once the request has arrived meets the exchange under way.
const Args kSlowAnswers = {"--delay", "2000"};
const std::string kLongTimeout = "20000";
// Well before the long timeout: a run that ended by then did not wait for it.
constexpr std::chrono::milliseconds kWellBeforeTheTimeout{10'000};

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

// The module answers 2 s late, longer than the echo takes on the line: the
// tool does not wait for it, and the module holds the record all the same.
TEST_P(AStopSignal, DuringAWriteSaysWrittenNotVerifiedAndPutsThePortBack) {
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

// A module that answers nothing: whatever the command waits for, nothing
// depends on it once a stop signal has come, and the wait ends then, not at
// the timeout.
struct SilentWait {
  const char* name;
  Args args;          // "PORT" and "FILE" stand for the port and an output file
  std::string state;  // what the message says was done, after "interrupted by SIGINT: "
  bool onFile;        // the message names the file, not the port
};

void PrintTo(const SilentWait& c, std::ostream* out) { *out << c.name; }

class AStopSignalAgainstASilentModule : public CliTest,
                                        public ::testing::WithParamInterface<SilentWait> {};

TEST_P(AStopSignalAgainstASilentModule, EndsTheWaitAtOnce) {
  const SilentWait& c = GetParam();
  test_support::EmulatorProcess& module = StartModule({"--silent"});
  const std::string output = m_runtime + "/module.json";
  Args args = c.args;
  for (std::string& a : args) {
    if (a == "PORT") a = module.Name();
    if (a == "FILE") a = output;
  }
  args.insert(args.end(), {"--timeout", kLongTimeout});
  CliProcess cli(args, m_runtime);
  ASSERT_TRUE(AwaitInModuleLog("read request")) << ModuleLog();
  cli.Signal(SIGINT);
  const CliResult r = cli.Finish();
  EXPECT_EQ(r.exitCode, kInterrupted) << r.err;
  EXPECT_EQ(WithoutKeptLines(r.err), "vesk7t-cli: " + (c.onFile ? output : module.Name()) +
                                         ": interrupted by SIGINT: " + c.state + "\n");
  EXPECT_LT(r.took, kWellBeforeTheTimeout);
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(CountInModuleLog("write request"), 0U) << ModuleLog();
}

INSTANTIATE_TEST_SUITE_P(
    Cli, AStopSignalAgainstASilentModule,
    ::testing::Values(
        SilentWait{"Read", {"read", "-p", "PORT"}, "the request went out, its answer not awaited", false},
        SilentWait{
            "Export", {"export", "-p", "PORT"}, "the request went out, its answer not awaited", false},
        SilentWait{"ExportToAFile", {"export", "-p", "PORT", "-o", "FILE"}, "not written", true},
        SilentWait{"Write", {"write", "-p", "PORT", "--net", "5"}, "not written", false},
        SilentWait{
            "WriteWithDetect", {"write", "-p", "PORT", "--net", "5", "--detect"}, "not written", false}),
    test_support::RowName<SilentWait>);

// A module that answers the read, takes the write and never answers it. The
// write went out: its echo is awaited only as long as it can take on the
// line, and a second signal does not even wait for that; either way the
// module is reported written, not verified, and no read-back goes out.
struct UnansweredWrite {
  const char* name;
  std::vector<StopSignal> signals;  // sent one right after another
};

void PrintTo(const UnansweredWrite& c, std::ostream* out) { *out << c.name; }

class AStopSignalAfterTheWrite : public CliTest, public ::testing::WithParamInterface<UnansweredWrite> {};

TEST_P(AStopSignalAfterTheWrite, SaysWrittenNotVerifiedWithoutWaitingForTheTimeout) {
  test_support::ScriptedLine& line =
      StartScriptedLine(test_support::FailsAt(frames::kCommandWrite, test_support::Failing::kSilent));
  CliProcess cli({"write", "-p", line.Name(), "--net", "5", "--json", "--timeout", kLongTimeout},
                 m_runtime);
  // The read and the write have come.
  const std::size_t both = 2 * ReadRequest().size();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.Heard().size() < both && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(line.Heard().size(), both);
  for (const StopSignal& signal : GetParam().signals) cli.Signal(signal.number);
  const CliResult r = cli.Finish();
  EXPECT_EQ(r.exitCode, kInterrupted) << r.err;
  // The message names the signal taken first: two sent at once may come in
  // either order.
  const std::string err = WithoutKeptLines(r.err);
  EXPECT_TRUE(std::ranges::any_of(GetParam().signals, [&](const StopSignal& signal) {
    return err == "vesk7t-cli: " + line.Name() + ": interrupted by " + signal.name +
                      ": written, not verified\n";
  })) << err;
  EXPECT_LT(r.took, kWellBeforeTheTimeout);
  const Json result = Json::parse(r.out);
  EXPECT_EQ(result.at("changed"), true) << r.out;
  EXPECT_EQ(result.at("written"), true) << r.out;
  EXPECT_EQ(result.at("verified"), false) << r.out;
  EXPECT_EQ(result.at("interrupted"), true) << r.out;
  line.Stop();
  EXPECT_EQ(line.Heard().size(), both) << "the read and the write only";
}

INSTANTIATE_TEST_SUITE_P(Cli, AStopSignalAfterTheWrite,
                         ::testing::Values(UnansweredWrite{"One", {{"SIGINT", SIGINT}}},
                                           UnansweredWrite{"ASecondOne",
                                                           {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}}}),
                         test_support::RowName<UnansweredWrite>);

}  // namespace
