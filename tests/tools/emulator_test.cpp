// vesk7t-module end to end: the real binary on a real pseudo-terminal,
// reached through the COM name it published, by CXSerial/VeskSerial as the
// window uses them.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frames/default_settings.h"
#include "frames/frames.h"
#include "platform/port_names.h"
#include "platform/linux/port_publisher.h"
#include "protocol/VeskSerial.h"
#include "tests/support/temp_port_directory.h"
#include "tests/support/bytes.h"
#include "tests/support/emulator_process.h"
#include "tests/support/notification_window.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"
#include "tests/support/row_name.h"
#include "vesk_version.h"

namespace {

namespace fs = std::filesystem;
using messages::WParam;
using test_support::EmulatorProcess;
using Verdicts = std::vector<WParam>;

// Verdicts the notification window records, one per answer that reaches VeskSerial. Of the fault
// cases, only --bad-checksum expects kMismatched; every other test that waits for an answer
// expects kMatched.
constexpr WParam kMatched = 0;
constexpr WParam kMismatched = 1;
// The rate Args() passes as --baud and Open() configures, so the port and the emulator agree.
// Tests that need the module's own rate start it without Args() and pick the port's rate
// themselves.
constexpr std::int32_t kBaud = 115200;

// The emulator started with every parameter of OtherRecord().
const std::vector<std::string> kOtherParameters = {
    "--module-baud", "57600", "--module-parity", "even", "--freq",  "868.00",
    "--sf",          "7",     "--mode",          "node", "--bw",    "500",
    "--node",        "4660",  "--net",           "200",  "--power", "3",
    "--sleep",       "10",    "--breath",        "64"};

// Polls `done` until it holds or the patience runs out: for conditions that
// only show in the file system or the device, where nothing can be awaited.
bool Eventually(const std::function<bool()>& done) {
  // The condition is checked before the deadline, so one that already holds returns at once. After
  // the deadline passes, it returns false without a last check. Polling every 10 ms bounds a
  // failing wait to roughly kPatience plus one sleep.
  const auto deadline = std::chrono::steady_clock::now() + test_support::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Each test gets a fresh port directory, which the resolver uses while it lives, plus a
// notification window and a VeskSerial that reports to it. Members are destroyed in reverse order,
// so the serial goes before the window it notifies and the port directory goes last.
class EmulatorEndToEnd : public testing::Test {
 protected:
  // SetNotify comes before any Config, so every answer a test provokes is counted by m_window.
  void SetUp() override {
    ASSERT_TRUE(m_ports.ok());
    m_serial.SetNotify(m_window.Handle(), m_window.MessageId());
  }

  std::string Directory() const { return m_ports.Path(); }

  // The arguments every test passes: our port directory and a fast line.
  std::vector<std::string> Args(std::vector<std::string> more = {}) const {
    // Extra arguments come after the common ones, so a test's own options are appended to the port
    // directory and the fast rate.
    std::vector<std::string> args = {"--port-dir", Directory(), "--baud", std::to_string(kBaud)};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  // Error files live in Base(), not in the ports directory. That keeps the ports directory empty
  // once the emulators are gone, which the stop tests check with fs::is_empty. The counter gives
  // each start its own file.
  std::string ErrorFile() {
    return m_ports.Base() + "/emulator-" + std::to_string(m_started++) + ".err";
  }

  testing::AssertionResult Start(EmulatorProcess& module, std::vector<std::string> more = {}) {
    return module.Start(Args(std::move(more)), ErrorFile());
  }

  // Config returns 1 on success. On failure, its last error text becomes the assertion message.
  // The COM number is the one the emulator published, resolved through m_ports' directory.
  testing::AssertionResult Open(const EmulatorProcess& module) {
    if (m_serial.Config(module.Number(), kBaud, 0) == 1) return testing::AssertionSuccess();
    return testing::AssertionFailure() << m_serial.LastErrorText();
  }

  // The error_code overload of read_symlink yields an empty path when COM<n> is missing or is not
  // a link. Tests therefore compare against "" to mean "no link".
  std::string LinkTarget(std::uint32_t n) const {
    std::error_code ec;
    return fs::read_symlink(Directory() + "/COM" + std::to_string(n), ec).string();
  }

  // Declared first, so it outlives the window and the serial.
  TempPortDirectory m_ports;
  test_support::NotificationWindow m_window;
  VeskSerial m_serial;
  int m_started = 0;
};

// kOtherParameters sets every field of OtherRecord(), so a matching read proves each option
// reached the module's record. Numbers from 200 up are the automatic ones.
TEST_F(EmulatorEndToEnd, ReadAllBringsTheEmulatorsRecord) {
  EmulatorProcess module;
  ASSERT_TRUE(Start(module, kOtherParameters));
  EXPECT_GE(module.Number(), 200U);
  EXPECT_EQ(platform::ResolvePortName(module.Name()), module.Device());

  ASSERT_TRUE(Open(module));
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(1));
  EXPECT_EQ(m_window.Verdicts(), Verdicts{kMatched});
  const ModuleSettings got = m_serial.Settings();
  EXPECT_EQ(got.Cmd, frames::kCommandRead);
  EXPECT_TRUE(test_support::SameParameters(got, test_support::OtherRecord()));
}

// The read after the write proves that the emulator kept the written record rather than merely
// echoing it back.
TEST_F(EmulatorEndToEnd, WriteAllChangesTheModuleAndReadAllBringsTheWrittenValues) {
  EmulatorProcess module;
  ASSERT_TRUE(Start(module));
  ASSERT_TRUE(Open(module));

  const ModuleSettings written = test_support::OtherRecord();
  ASSERT_EQ(m_serial.WriteAll(&written), 1);
  ASSERT_TRUE(m_window.WaitForCount(1));
  EXPECT_EQ(m_serial.Settings().Cmd, frames::kCommandWrite);
  EXPECT_TRUE(test_support::SameParameters(m_serial.Settings(), written));

  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(2));
  EXPECT_EQ(m_window.Verdicts(), (Verdicts{kMatched, kMatched}));
  EXPECT_EQ(m_serial.Settings().Cmd, frames::kCommandRead);
  EXPECT_TRUE(test_support::SameParameters(m_serial.Settings(), written));
}

// Noise, half a frame and a frame with a broken checksum go out ahead of a real request. The
// emulator must skip all of it and still answer that request with its default record.
TEST_F(EmulatorEndToEnd, GarbageAndBrokenFramesDoNotStopIt) {
  EmulatorProcess module;
  ASSERT_TRUE(Start(module));
  ASSERT_TRUE(Open(module));

  Frame badChecksum = ReadRequest();
  // Flipping bit 0 of the checksum byte keeps the frame whole in length but makes its check fail.
  badChecksum[frames::ChecksumOffset(frames::kPayloadLength)] ^= 0x01;
  const Frame& read = ReadRequest();
  // The order matters: the loose bytes come first, then 11 bytes of a real request cut short, then
  // the bad frame, and the request from ReadAll follows. Only that last request can be answered.
  const test_support::Bytes garbage = test_support::Concat({
      test_support::Hex("00 FF 0D 0A AF 13 AF AF 42"),
      test_support::Bytes(read.begin(), read.begin() + 11),  // half a request
      test_support::Bytes(badChecksum.begin(), badChecksum.end()),
  });
  ASSERT_EQ(m_serial.Write(garbage.data(), static_cast<std::uint32_t>(garbage.size())), 1);
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(1));
  EXPECT_EQ(m_window.Verdicts(), Verdicts{kMatched});
  EXPECT_TRUE(test_support::SameParameters(m_serial.Settings(), kDefaultSettings));
}

// Checking for no verdict alone would pass merely because an answer had not arrived yet. The test
// first waits for the emulator's verbose trace to say it decided not to answer, and only then
// checks that nothing came.
TEST_F(EmulatorEndToEnd, SilentModuleSendsNoNotification) {
  EmulatorProcess module;
  const std::string trace = m_ports.Base() + "/silent.err";
  ASSERT_TRUE(module.Start(Args({"--silent", "--verbose"}), trace));
  ASSERT_TRUE(Open(module));
  ASSERT_EQ(m_serial.ReadAll(), 1);
  // Once the emulator has decided not to answer, nothing is on its way.
  ASSERT_TRUE(Eventually([&] {
    return test_support::ReadFileText(trace).find("no answer (silent)") != std::string::npos;
  })) << test_support::ReadFileText(trace);
  EXPECT_TRUE(m_window.Verdicts().empty());
}

// How often `text` occurs in `haystack`.
std::size_t Occurrences(const std::string& haystack, const std::string& text) {
  // Each search restarts one past the previous hit, so overlapping occurrences count. For example,
  // "aa" occurs twice in "aaa".
  std::size_t count = 0;
  for (std::size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// The module's own UART: it hears only a port set to its record's rate, and
// after a write that changes the rate it answers at the old one and then
// listens at the new one.
TEST_F(EmulatorEndToEnd, ItListensOnlyAtItsOwnRateAndFollowsAWriteThatChangesIt) {
  // Started without Args(), so no --baud is given. Whether the module hears the port depends on
  // the rate in its record.
  EmulatorProcess module;
  module.KeepItsOwnRate();
  const std::string trace = m_ports.Base() + "/own-rate.err";
  ASSERT_TRUE(module.Start({"--port-dir", Directory(), "--verbose"}, trace));
  // It waits for exactly `times` noise lines. A count that overshoots never matches and the wait
  // times out.
  const auto noiseHeard = [&](std::size_t times) {
    return Eventually(
        [&] { return Occurrences(test_support::ReadFileText(trace), "line noise to it") == times; });
  };

  // 115200 differs from the record's rate, so the request reaches the module only as line noise
  // and no verdict may follow.
  ASSERT_EQ(m_serial.Config(module.Number(), 115200, 0), 1) << m_serial.LastErrorText();
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(noiseHeard(1)) << test_support::ReadFileText(trace);
  EXPECT_TRUE(m_window.Verdicts().empty());

  // 9600 matches the default record, so this write is heard.
  ASSERT_EQ(m_serial.Config(module.Number(), 9600, 0), 1) << m_serial.LastErrorText();
  ModuleSettings written = test_support::OtherRecord();
  // Code 7 stands for 57600 here, so after this write the module listens at 57600.
  written.McuBaudRate = 7;  // 57600
  ASSERT_EQ(m_serial.WriteAll(&written), 1);
  // The write is answered at the old rate, which the port still uses.
  ASSERT_TRUE(m_window.WaitForCount(1));  // the echo, still at 9600
  EXPECT_EQ(m_serial.Settings().McuBaudRate, 7);

  // The port is still at 9600 while the module now listens at 57600. This read is heard as noise,
  // the second such trace line, and no new verdict follows.
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(noiseHeard(2)) << test_support::ReadFileText(trace);
  EXPECT_EQ(m_window.Verdicts().size(), 1U);

  // With the port at the written rate, the module hears the read and answers with the record it
  // stored.
  ASSERT_EQ(m_serial.Config(module.Number(), 57600, 0), 1) << m_serial.LastErrorText();
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(2));
  EXPECT_EQ(m_window.Verdicts(), (Verdicts{kMatched, kMatched}));
  EXPECT_TRUE(test_support::SameParameters(m_serial.Settings(), written));
}

// With --mismatch=garbage, a request at the wrong rate brings bytes back rather than silence.
// Those bytes form no frame, so no verdict may be recorded even after the trace reports "noise
// back".
TEST_F(EmulatorEndToEnd, AMismatchedRateCanBringGarbageBack) {
  EmulatorProcess module;
  module.KeepItsOwnRate();
  const std::string trace = m_ports.Base() + "/garbage.err";
  ASSERT_TRUE(module.Start({"--port-dir", Directory(), "--mismatch=garbage", "--verbose"}, trace));
  ASSERT_TRUE(Open(module));  // 115200 against the record's 9600
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(Eventually([&] {
    return test_support::ReadFileText(trace).find("noise back") != std::string::npos;
  })) << test_support::ReadFileText(trace);
  EXPECT_TRUE(m_window.Verdicts().empty());
}

// One row of the fault table: its name for test listings, the emulator switches to add, and the
// verdict the single answer must get.
struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  WParam verdict;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class EmulatorFaults : public EmulatorEndToEnd, public testing::WithParamInterface<FaultCase> {};

TEST_P(EmulatorFaults, AnswerArrivesWithTheExpectedVerdict) {
  EmulatorProcess module;
  ASSERT_TRUE(Start(module, GetParam().args));
  ASSERT_TRUE(Open(module));
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(1));
  EXPECT_EQ(m_window.Verdicts(), Verdicts{GetParam().verdict});
  // A matched answer must carry the default record from a read. A mismatched one is rejected, so
  // the settings keep their initial Cmd of 0.
  if (GetParam().verdict == kMatched) {
    EXPECT_EQ(m_serial.Settings().Cmd, frames::kCommandRead);
    EXPECT_TRUE(test_support::SameParameters(m_serial.Settings(), kDefaultSettings));
  } else {
    EXPECT_EQ(m_serial.Settings().Cmd, 0);  // the record stays as it was
  }
}

// AllAtOnce combines the split, the false frame start and the delay, so they must also work
// together.
INSTANTIATE_TEST_SUITE_P(Switches, EmulatorFaults,
                         testing::Values(FaultCase{"BadChecksum", {"--bad-checksum"}, kMismatched},
                                         FaultCase{"SplitAnswer", {"--split=300"}, kMatched},
                                         FaultCase{"PlainNoise", {"--noise"}, kMatched},
                                         FaultCase{"FalseFrameStart", {"--noise=false-start"}, kMatched},
                                         FaultCase{"DelayedAnswer", {"--delay", "300"}, kMatched},
                                         FaultCase{
                                             "AllAtOnce",
                                             {"--split=100", "--noise=false-start", "--delay", "100"},
                                             kMatched}),
                         test_support::RowName<FaultCase>);

// After one normal exchange the port is closed. A raw open then sets TIOCEXCL and closes without
// TIOCNXCL, leaving the flag on the terminal the way a killed reader would.
TEST_F(EmulatorEndToEnd, VanishedReaderIsSurvivedAndTheNextOpenerServed) {
  EmulatorProcess module;
  ASSERT_TRUE(Start(module));
  ASSERT_TRUE(Open(module));
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(1));
  m_serial.Close();

  // A reader that vanished without clearing the exclusive flag (killed, say)
  // would lock out every later opener but root.
  const int fd = ::open(module.Device().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
  ::close(fd);
  // As non-root, Open itself is the probe: it succeeds only once the emulator has cleared the
  // flag. Root passes the flag anyway, so the flag is read with TIOCGEXCL instead.
  ASSERT_TRUE(Eventually([&] {
    if (::geteuid() != 0) return static_cast<bool>(Open(module));
    // Root passes the flag; look at it instead.
    const int probe = ::open(module.Device().c_str(), O_RDWR | O_NOCTTY);
    // Starts at 1, so a failed probe open counts as "still exclusive".
    int exclusive = 1;
    if (probe >= 0) {
      ::ioctl(probe, TIOCGEXCL, &exclusive);
      ::close(probe);
    }
    return exclusive == 0;
  })) << "the device stays exclusive";

  // As root, the Eventually loop never called Open. As non-root, the successful probe already left
  // the port open.
  if (!m_serial.IsOpen()) {
    ASSERT_TRUE(Open(module));
  }
  ASSERT_EQ(m_serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(2));
  EXPECT_EQ(m_window.Verdicts(), (Verdicts{kMatched, kMatched}));
}

// Launch does not wait, so all four emulators race for numbers before any reports one. Each round
// needs four distinct numbers and devices covering exactly 200 to 203. The next round expects 200
// again, so the array's emulators must have released their numbers by then.
TEST_F(EmulatorEndToEnd, EmulatorsStartedTogetherTakeDifferentNumbers) {
  constexpr std::size_t kTogether = 4;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::array<EmulatorProcess, kTogether> modules;
    // All are running before any has printed its line.
    for (EmulatorProcess& m : modules) ASSERT_TRUE(m.Launch(Args(), ErrorFile()));
    std::set<std::uint32_t> numbers;
    std::set<std::string> devices;
    for (EmulatorProcess& m : modules) {
      ASSERT_TRUE(m.AwaitPortLine());
      numbers.insert(m.Number());
      devices.insert(m.Device());
      EXPECT_EQ(platform::ResolvePortName(m.Name()), m.Device());
    }
    EXPECT_EQ(numbers.size(), kTogether);
    EXPECT_EQ(devices.size(), kTogether);
    EXPECT_EQ(*numbers.begin(), 200U);
    EXPECT_EQ(*numbers.rbegin(), 200U + kTogether - 1);
  }
}

TEST_F(EmulatorEndToEnd, StopRemovesTheLinkAndLeavesTheDirectoryClean) {
  // For each signal, the link must first point at the device. After a clean exit 0, the directory
  // must be empty: no link and no lock file.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    EmulatorProcess module;
    ASSERT_TRUE(Start(module));
    EXPECT_EQ(LinkTarget(module.Number()), module.Device());
    const int status = module.Signal(signal);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(Directory()));
  }
}

// Each case starts from a fresh ports directory and a regular file standing for another program's
// device. It prepares COM200, then checks which number a new emulator takes and what becomes of
// COM200.
TEST_F(EmulatorEndToEnd, StaleLinksAreReplacedAndOthersLeftAlone) {
  const std::string dir = Directory();
  const std::string device = m_ports.Base() + "/someone-elses-device";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::uint32_t expected;
    std::string com200Afterwards;  // "" when COM200 is to be ours
  };
  // The dangling link, the killed emulator's link and the link paired with a lock file are taken
  // over, so the emulator gets 200. A user's plain link to an existing device and a regular file
  // are left alone, so the emulator gets 201.
  const std::vector<Case> cases = {
      {"dangling link", [&] { fs::create_symlink(m_ports.Base() + "/gone", dir + "/COM200"); }, 200, ""},
      {"left by a killed emulator",
       [&] {
         // This emulator lives only inside the lambda; SIGKILL leaves its link behind for the case
         // to exercise.
         EmulatorProcess killed;
         ASSERT_TRUE(Start(killed));
         ASSERT_EQ(killed.Number(), 200U);
         killed.Signal(SIGKILL);
         ASSERT_FALSE(LinkTarget(200).empty());  // its link outlives it
       },
       200, ""},
      {"its device reused by someone else",
       [&] {
         fs::create_symlink(device, dir + "/COM200");
         std::ofstream(dir + "/.COM200.lock") << device << '\n';
       },
       200, ""},
      {"a user's link to a present device", [&] { fs::create_symlink(device, dir + "/COM200"); }, 201,
       device},
      {"not a link", [&] { std::ofstream(dir + "/COM200") << "x"; }, 201, "not a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(device) << "";
    c.prepare();
    // An ASSERT inside a prepare lambda only returns from that lambda. This check stops the case
    // when one failed.
    ASSERT_FALSE(HasFatalFailure());

    EmulatorProcess module;
    ASSERT_TRUE(Start(module));
    EXPECT_EQ(module.Number(), c.expected);
    EXPECT_EQ(LinkTarget(module.Number()), module.Device());
    // A regular file at COM200 must survive as one. For a user's link, LinkTarget must still name
    // the user's device.
    if (c.com200Afterwards == "not a link") {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/COM200")));
    } else if (!c.com200Afterwards.empty()) {
      EXPECT_EQ(LinkTarget(200), c.com200Afterwards);
    }
  }
}

// An explicit --port takes that number even below 200. A second run asking for the same number
// must exit 1 with nothing on stdout, name COM7 and say "taken" on stderr. It must also leave the
// first emulator's link untouched.
TEST_F(EmulatorEndToEnd, PortOptionTakesThatNumberOrFailsWhenTaken) {
  EmulatorProcess first;
  ASSERT_TRUE(Start(first, {"--port", "7"}));
  EXPECT_EQ(first.Name(), "COM7");
  EXPECT_EQ(platform::ResolvePortName(platform::PortName(7)), first.Device());

  const test_support::Finished second = test_support::RunToEnd(Args({"--port", "7"}), m_ports.Base());
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_TRUE(second.out.empty());
  EXPECT_NE(second.err.find("COM7"), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("taken"), std::string::npos) << second.err;
  EXPECT_EQ(LinkTarget(7), first.Device());
}

// --count: one process, modules of their own on the next free numbers.
TEST_F(EmulatorEndToEnd, CountServesIndependentModulesOnTheNextFreeNumbers) {
  EmulatorProcess taken;
  ASSERT_TRUE(Start(taken, {"--port", "201"}));
  EmulatorProcess modules;
  ASSERT_TRUE(modules.Launch(Args({"--count", "3"}), ErrorFile()));
  ASSERT_TRUE(modules.AwaitPortLines(3));
  const std::vector<EmulatorProcess::Port>& ports = modules.Ports();
  EXPECT_EQ(ports[0].number, 200U);
  EXPECT_EQ(ports[1].number, 202U);  // COM201 is taken
  EXPECT_EQ(ports[2].number, 203U);
  std::set<std::string> devices;
  for (const EmulatorProcess::Port& port : ports) {
    devices.insert(port.device);
    EXPECT_EQ(platform::ResolvePortName(port.Name()), port.device);
  }
  EXPECT_EQ(devices.size(), 3U);

  std::array<VeskSerial, 3> serials;
  for (std::size_t i = 0; i < serials.size(); ++i) {
    serials[i].SetNotify(m_window.Handle(), m_window.MessageId());
    ASSERT_EQ(serials[i].Config(ports[i].number, kBaud, 0), 1) << serials[i].LastErrorText();
  }
  const ModuleSettings written = test_support::OtherRecord();
  ASSERT_EQ(serials[1].WriteAll(&written), 1);
  ASSERT_TRUE(m_window.WaitForCount(1));

  // All three asked at once: each answers with its own record.
  for (VeskSerial& serial : serials) ASSERT_EQ(serial.ReadAll(), 1);
  ASSERT_TRUE(m_window.WaitForCount(4));
  EXPECT_EQ(m_window.Verdicts(), (Verdicts{kMatched, kMatched, kMatched, kMatched}));
  EXPECT_TRUE(test_support::SameParameters(serials[0].Settings(), kDefaultSettings));
  EXPECT_TRUE(test_support::SameParameters(serials[1].Settings(), written));
  EXPECT_TRUE(test_support::SameParameters(serials[2].Settings(), kDefaultSettings));
}

// Each module's tap takes the next free number above the modules' ports,
// and stop removes the taps' links too.
TEST_F(EmulatorEndToEnd, TapsTakeTheNextFreeNumbersAfterTheModules) {
  // COM203 is held, so the two modules take 200 and 201 and their taps take 202 and 204. A wait
  // status of 0 is a normal exit with code 0, after which no link may remain.
  EmulatorProcess taken;
  ASSERT_TRUE(Start(taken, {"--port", "203"}));
  EmulatorProcess modules;
  ASSERT_TRUE(modules.Launch(Args({"--count", "2", "--tap"}), ErrorFile()));
  ASSERT_TRUE(modules.AwaitPortLines(4));
  const std::vector<EmulatorProcess::Port>& ports = modules.Ports();
  const std::vector<std::uint32_t> expected = {200, 201, 202, 204};  // modules, then taps
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(ports[i].number, expected[i]) << i;
    EXPECT_EQ(platform::ResolvePortName(ports[i].Name()), ports[i].device);
  }
  EXPECT_EQ(modules.Signal(SIGTERM), 0);
  for (const EmulatorProcess::Port& port : ports) EXPECT_EQ(LinkTarget(port.number), "") << port.Name();
}

// Stopping the process must take every module's link and leave the directory empty.
TEST_F(EmulatorEndToEnd, StopRemovesTheLinkOfEveryModule) {
  EmulatorProcess modules;
  ASSERT_TRUE(modules.Launch(Args({"--count", "3"}), ErrorFile()));
  ASSERT_TRUE(modules.AwaitPortLines(3));
  for (const EmulatorProcess::Port& port : modules.Ports()) {
    EXPECT_EQ(LinkTarget(port.number), port.device);
  }
  const int status = modules.Signal(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::is_empty(Directory()));
}

// One row: its name, the emulator's arguments, numbers other emulators hold beforehand, and the
// exact error message expected.
struct CountPastTheLast {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::uint32_t> taken;  // by other emulators, before this one starts
  const char* message;
};

class EmulatorCountPastTheLast : public EmulatorEndToEnd,
                                 public testing::WithParamInterface<CountPastTheLast> {};

// Modules that would run past COM255: none is served, none stays published,
// and the message names the numbers the block needs or the one that is not
// there.
TEST_P(EmulatorCountPastTheLast, FailsSayingWhyAndLeavesNoLink) {
  std::vector<std::unique_ptr<EmulatorProcess>> others;
  for (const std::uint32_t n : GetParam().taken) {
    others.push_back(std::make_unique<EmulatorProcess>());
    ASSERT_TRUE(Start(*others.back(), {"--port", std::to_string(n)}));
  }
  const test_support::Finished run = test_support::RunToEnd(Args(GetParam().args), m_ports.Base());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_EQ(run.err, "vesk7t-module: " + std::string(GetParam().message) + "\n");
  // Across the whole automatic range, only the numbers other emulators hold may have a link. The
  // failed run must leave none of its own, not even for the modules that did fit.
  for (std::uint32_t n = platform::PublishedPort::kFirstAutomatic; n <= platform::PublishedPort::kLast;
       ++n) {
    const bool taken =
        std::find(GetParam().taken.begin(), GetParam().taken.end(), n) != GetParam().taken.end();
    EXPECT_EQ(fs::exists(fs::symlink_status(Directory() + "/COM" + std::to_string(n))), taken)
        << "COM" << n;
  }
}

// Each block from its start needs start plus count minus one. For example, 254 + 3 - 1 = 256, past
// 255. With 254 held, modules start at 253 and 255, leaving none for the third. With 255 held, the
// third finds its number taken.
INSTANTIATE_TEST_SUITE_P(
    EmulatorEndToEnd, EmulatorCountPastTheLast,
    testing::Values(
        CountPastTheLast{"ThreeFrom254",
                         {"--port", "254", "--count", "3"},
                         {},
                         "--count 3 from COM254 needs ports up to COM256; the last is COM255"},
        CountPastTheLast{"TenFrom250",
                         {"--port", "250", "--count", "10"},
                         {},
                         "--count 10 from COM250 needs ports up to COM259; the last is COM255"},
        CountPastTheLast{"SixtyFourFromTheFirstFree",
                         {"--count", "64"},
                         {},
                         "--count 64 from COM200 needs ports up to COM263; the last is COM255"},
        CountPastTheLast{"ATakenNumberPushesTheLastModulePast",
                         {"--port", "253", "--count", "3"},
                         {254},
                         "module 3 of 3: no port is left above COM255, the last"},
        CountPastTheLast{"TheLastNumberTaken",
                         {"--port", "253", "--count", "3"},
                         {255},
                         "module 3 of 3: COM255, the last, is taken"}),
    test_support::RowName<CountPastTheLast>);

// Numbers are read as decimal: a leading zero does not make them octal.
TEST_F(EmulatorEndToEnd, ALeadingZeroKeepsANumberDecimal) {
  // Read as octal, "010" would give COM8; the emulator must publish COM10.
  EmulatorProcess module;
  ASSERT_TRUE(Start(module, {"--port", "010"}));
  EXPECT_EQ(module.Name(), "COM10");
}

// fs::perms::all makes the parent world-writable, so the emulator must refuse the ports directory
// beneath it with exit 1.
TEST_F(EmulatorEndToEnd, RefusesAPortDirectoryOthersCouldChange) {
  const std::string shared = m_ports.Base() + "/shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all);
  const test_support::Finished run =
      test_support::RunToEnd({"--port-dir", shared + "/ports"}, m_ports.Base());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("others could change it"), std::string::npos) << run.err;
}

struct BadArguments {
  const char* name;
  std::vector<std::string> args;
};

// Every row must exit 2, mention --help and publish nothing. The rows include out-of-range
// numbers, a missing value, a code given where a value is expected, a frequency with three
// decimals, malformed =KIND forms, and words or short options the emulator does not take.
const BadArguments kBadArguments[] = {
    {"Port0", {"--port", "0"}},
    {"Port256", {"--port", "256"}},
    {"PortWithoutNumber", {"--port"}},
    {"Freq1024", {"--freq", "1024"}},
    {"FreqAbc", {"--freq", "abc"}},
    {"FreqMinus1", {"--freq", "-1"}},
    {"Net256", {"--net", "256"}},
    {"Node65536", {"--node", "65536"}},
    {"Baud0", {"--baud", "0"}},
    {"PowerX", {"--power", "x"}},
    {"BandwidthAsItsCode", {"--bw", "7"}},
    {"SleepCode256", {"--sleep-code", "256"}},
    {"FreqThreeDecimals", {"--freq", "434.005"}},
    {"DelayMinus5", {"--delay", "-5"}},
    {"SplitExponent", {"--split=1e3"}},
    {"NoiseLoud", {"--noise=loud"}},
    {"UnknownOption", {"--bogus"}},
    {"ExtraArgument", {"extra"}},
    {"ShortOption", {"-v"}},
    {"MismatchLoud", {"--mismatch=loud"}},
    {"MismatchWithoutKind", {"--mismatch"}},
    {"Count0", {"--count", "0"}},
    {"Count65", {"--count", "65"}},
};

class EmulatorBadArguments : public testing::TestWithParam<BadArguments> {};

INSTANTIATE_TEST_SUITE_P(EmulatorCommandLine, EmulatorBadArguments, testing::ValuesIn(kBadArguments),
                         test_support::RowName<BadArguments>);

// Not a fixture test: each row makes its own port directory, and the COM200 check shows the
// refusal came before anything was published.
TEST_P(EmulatorBadArguments, AreRefusedWithAHint) {
  TempPortDirectory ports;
  std::vector<std::string> all = {"--port-dir", ports.Path()};
  all.insert(all.end(), GetParam().args.begin(), GetParam().args.end());
  const test_support::Finished run = test_support::RunToEnd(all, ports.Base());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(ports.Path() + "/COM200"));
}

// A mistyped option is named with the one meant; words left over are shown
// in the order given.
TEST(EmulatorCommandLine, MistypedOptionsAreNamedWithTheOneMeant) {
  // The full stderr is compared. A single-dash "-power" is matched to --power. For "--fre=434",
  // only the part before "=" is named. Leftover words are listed in the order given, with options
  // among them left out.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--powr", "3"}, "vesk7t-module: unknown option '--powr': did you mean '--power'?\n"},
      {{"-power", "3"}, "vesk7t-module: unknown option '-power': did you mean '--power'?\n"},
      {{"--power", "3", "--fre=434"}, "vesk7t-module: unknown option '--fre': did you mean '--freq'?\n"},
      {{"--bogus"}, "vesk7t-module: unknown option '--bogus'\n"},
      {{"one", "--verbose", "two"}, "vesk7t-module: unexpected words: one two (the emulator takes options only)\n"},
  };
  for (const auto& c : cases) {
    TempPortDirectory ports;
    std::vector<std::string> all = {"--port-dir", ports.Path()};
    all.insert(all.end(), c.args.begin(), c.args.end());
    const test_support::Finished run = test_support::RunToEnd(all, ports.Base());
    EXPECT_EQ(run.exitCode, 2);
    // Every refusal ends with the same "Try ... --help" line after its own message.
    EXPECT_EQ(run.err, c.message + "Try 'vesk7t-module --help'.\n") << c.args.front();
  }
}

// Help goes to stdout and starts with the usage line. It exits 0 with nothing on stderr.
TEST(EmulatorCommandLine, HelpPrintsUsageAndExits) {
  TempPortDirectory ports;
  const test_support::Finished run = test_support::RunToEnd({"--help"}, ports.Base());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("Usage: vesk7t-module", 0), 0U) << run.out;
  EXPECT_TRUE(run.err.empty());
}

TEST(EmulatorCommandLine, HelpListsEveryOption) {
  TempPortDirectory ports;
  const test_support::Finished run = test_support::RunToEnd({"--help"}, ports.Base());
  for (const char* option : {"--port N",
                             "--count N",
                             "--tap",
                             "--port-dir DIR",
                             "--baud B",
                             "--any-rate",
                             "--mismatch KIND",
                             "--module-baud VALUE",
                             "--module-baud-code CODE",
                             "--module-parity VALUE",
                             "--module-parity-code CODE",
                             "--freq MHZ",
                             "--freq-code CODE",
                             "--sf VALUE",
                             "--sf-code CODE",
                             "--mode VALUE",
                             "--mode-code CODE",
                             "--bw VALUE",
                             "--bw-code CODE",
                             "--node ID",
                             "--net ID",
                             "--power VALUE",
                             "--power-code CODE",
                             "--sleep VALUE",
                             "--sleep-code CODE",
                             "--breath VALUE",
                             "--breath-code CODE",
                             "--silent",
                             "--bad-checksum",
                             "--stores-other",
                             "--split[=MS]",
                             "--delay MS",
                             "--noise[=KIND]",
                             "--seed N",
                             "--verbose",
                             "--help",
                             "--version"}) {
    // Two leading spaces and a trailing space match the option as an entry of the option list, not
    // as a mention inside another entry's text.
    EXPECT_NE(run.out.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
}

// The help's code tables say which code each value stands for, for the -code
// options (their words may wrap onto the next line).
TEST(EmulatorCommandLine, HelpListsTheCodeTables) {
  TempPortDirectory ports;
  const test_support::Finished run = test_support::RunToEnd({"--help"}, ports.Base());
  const std::size_t tables = run.out.find("\nCode tables:\n");
  ASSERT_NE(tables, std::string::npos) << run.out;
  std::string flat;
  // Newlines and runs of spaces collapse into one space, so an entry wrapped onto the next line
  // still matches. For example, "code 1,\n    115200" becomes "code 1, 115200".
  for (const char c : run.out.substr(tables)) {
    if (c != '\n' && c != ' ') {
      flat += c;
    } else if (!flat.empty() && flat.back() != ' ') {
      flat += ' ';
    }
  }
  for (const char* entry :
       {"--module-baud module baud rate (bit/s): 1200 = code 1,", "115200 = code 0 --module-parity",
        "module parity: none = code 0, odd = code 1, even = code 2", "--sf spreading factor",
        "12 = code 12", "62.5 = code 6", "node = code 2", "--sleep", "64 = code 5"}) {
    EXPECT_NE(flat.find(entry), std::string::npos) << entry << "\n" << run.out;
  }
}

TEST(EmulatorCommandLine, VersionPrintsTheProgramAndTheProjectVersion) {
  TempPortDirectory ports;
  const test_support::Finished run = test_support::RunToEnd({"--version"}, ports.Base());
  EXPECT_EQ(run.exitCode, 0);
  // The first stdout line must be exactly the program name, a space and vesk::kVersion.
  EXPECT_EQ(run.out.rfind(std::string("vesk7t-module ") + vesk::kVersion + "\n", 0), 0U) << run.out;
  EXPECT_TRUE(run.err.empty());
}

}  // namespace
