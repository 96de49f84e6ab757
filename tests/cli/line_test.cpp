// Seeing the line from the tool's side: --trace of what a command sends and
// receives, and monitor, which listens without sending.

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frames/default_settings.h"
#include "frames/frames.h"
#include "frames/hex_text.h"
#include "tests/cli/cli_test_fixture.h"
#include "tests/support/bytes.h"

namespace {

using namespace cli_test;
using test_support::Bytes;
using test_support::Concat;
using test_support::FarEnd;
using test_support::Hex;

const std::string kReadRequestHex = HexText(ReadRequest());
const Frame kRecord = EncodeFrame(frames::kCommandRead, EncodePayload(kDefaultSettings));
const Frame kWrite = EncodeFrame(frames::kCommandWrite, EncodePayload(kDefaultSettings));

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct TraceEntry {
  std::string port;
  std::string direction;
  std::string what;
};

// A trace line, "+<ms>.<3 digits> ms <port> <-> | <- | --> <what>": the
// port, the direction and what went; nullopt for any other line. (By hand:
// GCC 12's std::regex trips its own uninitialised-use warning under ASan.)
std::optional<TraceEntry> TraceLine(const std::string& line) {
  const auto digits = [&line](std::size_t from) {
    std::size_t end = from;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    return end - from;
  };
  if (!line.starts_with('+')) return std::nullopt;
  const std::size_t whole = digits(1);
  const std::size_t dot = 1 + whole;
  if (whole == 0 || dot >= line.size() || line[dot] != '.' || digits(dot + 1) != 3) return std::nullopt;
  const std::size_t ms = dot + 4;
  if (line.compare(ms, 4, " ms ") != 0) return std::nullopt;
  const std::size_t port = ms + 4;
  const std::size_t space = line.find(' ', port);
  if (space == std::string::npos || space == port) return std::nullopt;
  const std::string direction = line.substr(space + 1, 2);
  if ((direction != "->" && direction != "<-" && direction != "--") ||
      line.compare(space + 3, 1, " ") != 0) {
    return std::nullopt;
  }
  return TraceEntry{line.substr(port, space - port), direction, line.substr(space + 4)};
}

// The trace lines of `err`; every other line of it must be no trace line cut short.
std::vector<TraceEntry> TraceOf(const std::string& err) {
  std::vector<TraceEntry> entries;
  for (const std::string& line : Lines(err)) {
    if (const std::optional<TraceEntry> entry = TraceLine(line))
      entries.push_back(*entry);
    else
      EXPECT_EQ(line.find(" ms COM"), std::string::npos) << "a trace line mixed with another: " << line;
  }
  return entries;
}

// The speed of `device`, set to `set` first when given; 0 when it cannot be
// opened.
speed_t SpeedOf(const std::string& device, std::optional<speed_t> set = std::nullopt) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  termios t{};
  speed_t now = 0;
  if (::tcgetattr(fd, &t) == 0) {
    if (set) {
      ::cfsetspeed(&t, *set);
      ::tcsetattr(fd, TCSANOW, &t);
    }
    now = ::cfgetospeed(&t);
  }
  ::close(fd);
  return now;
}

// Waits until the tool has set `device`, left at 1200 Bd, to 9600 Bd: it has
// opened the port.
void AwaitOpened(const std::string& device) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SpeedOf(device) != B9600 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

using LineTest = CliTest;

TEST_F(LineTest, TraceShowsTheReadRequestAndTheAnswerInOrder) {
  const std::string port = StartModule({}).Name();
  const CliResult r = Cli({"read", "-p", port, "--trace", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Json::accept(r.out)) << r.out;  // stdout holds the result alone
  const std::vector<TraceEntry> trace = TraceOf(r.err);
  ASSERT_EQ(trace.size(), 3U) << r.err;
  EXPECT_EQ(trace[0].direction, "--");
  EXPECT_EQ(trace[0].what, "9600 Bd, parity none");
  EXPECT_EQ(trace[1].direction, "->");
  EXPECT_EQ(trace[1].what, kReadRequestHex);
  EXPECT_EQ(trace[2].direction, "<-");
  EXPECT_EQ(trace[2].what, HexText(kRecord));
  for (const TraceEntry& e : trace) EXPECT_EQ(e.port, port);

  // Without --trace, nothing of it.
  const CliResult quiet = Cli({"read", "-p", port});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_TRUE(TraceOf(quiet.err).empty()) << quiet.err;
}

TEST_F(LineTest, TraceShowsBytesThatAreNoFrameApartAndProvisionLinesDoNotMix) {
  // Two lines whose module answers after two stray bytes.
  std::vector<std::string> ports;
  for (int i = 0; i < 2; ++i) {
    ports.push_back(StartScriptedLine([](FarEnd& far) {
                      Payload held = EncodePayload(kDefaultSettings);
                      far.ForEachRequest([&](const Frame& request) {
                        const Frame answer = test_support::AnswerAsTheModule(request, held);
                        far.Send(Concat({Hex("00 FF"), Bytes(answer.begin(), answer.end())}));
                      });
                    }).Name());
  }
  const std::string profile = WriteFile("p.json", DefaultProfile().dump());
  const CliResult r = Cli({"provision", "--profile", profile, "--force", "--trace", ports[0], ports[1]});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string notAFrame = "<- not a frame: ";
  for (const std::string& port : ports) {
    std::vector<std::string> seen;
    for (const TraceEntry& e : TraceOf(r.err)) {
      if (e.port != port) continue;
      std::string entry = e.direction + " " + e.what;
      // Bytes between frames come in as many pieces as the line brings them.
      if (entry.starts_with(notAFrame) && !seen.empty() && seen.back().starts_with(notAFrame)) {
        seen.back() += " " + entry.substr(notAFrame.size());
        continue;
      }
      seen.push_back(entry);
    }
    // Read, write, read back; each answer after the two bytes.
    const std::string stray = notAFrame + "00 FF";
    const std::vector<std::string> expected = {
        "-- 9600 Bd, parity none", "-> " + kReadRequestHex, stray,
        "<- " + HexText(kRecord),  "-> " + HexText(kWrite), stray,
        "<- " + HexText(kWrite),   "-> " + kReadRequestHex, stray,
        "<- " + HexText(kRecord),
    };
    EXPECT_EQ(seen, expected) << r.err;
  }
}

// monitor: a line that sends frames of both commands, and bytes between them.
void Chatter(FarEnd& far) {
  const Bytes round =
      Concat({Hex("11 22"), Bytes(kRecord.begin(), kRecord.end()), Bytes(kWrite.begin(), kWrite.end())});
  while (far.Send(round) && far.Pause(std::chrono::milliseconds(20))) {
  }
}

TEST_F(LineTest, MonitorPrintsFramesDecodedAndTheBytesBetween) {
  const std::string port = StartScriptedLine(Chatter).Name();
  CliResult r = Cli({"monitor", "-p", port, "--count", "4", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::size_t frames = 0;
  std::size_t stray = 0;
  for (const std::string& line : Lines(r.out)) {
    const Json json = Json::parse(line);  // one object a line
    EXPECT_EQ(json["port"], port);
    EXPECT_TRUE(json["time_ms"].is_number());
    if (json["type"] == "bytes") {
      // What came before the port opened is dropped, a frame's end with it.
      if (frames > 0) {
        EXPECT_EQ(json["bytes"], "11 22") << line;
      }
      ++stray;
      continue;
    }
    ASSERT_EQ(json["type"], "frame") << line;
    const bool read = json["bytes"] == HexText(kRecord);
    EXPECT_TRUE(read || json["bytes"] == HexText(kWrite)) << line;
    EXPECT_EQ(json["decode"]["frame"], read ? "read answer" : "write request or its answer");
    EXPECT_EQ(json["decode"]["length_aware_reader"]["outcome"], "good frame");
    EXPECT_EQ(json["decode"]["profile"]["frequency_mhz"], 434.0);
    ++frames;
  }
  EXPECT_EQ(frames, 4U) << r.out;
  EXPECT_GE(stray, 1U) << r.out;

  r = Cli({"monitor", "-p", port, "--count", "2", "--full"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(" ms " + port + " <- " + HexText(kRecord) + "\nframe: read answer\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nlength-aware reader: a good frame, offsets 0 to 24\n"), std::string::npos)
      << r.out;
}

// Without --full or --json, a frame is one line: its time, what it is and
// its values as the write options take them. What it listens to and what
// came are said on stderr.
TEST_F(LineTest, MonitorPrintsAFrameALineWithABannerAndASummary) {
  const std::string port = StartScriptedLine(Chatter).Name();
  const CliResult r = Cli({"monitor", "-p", port, "--count", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::size_t frames = 0;
  for (const std::string& line : Lines(r.out)) {
    const std::optional<TraceEntry> entry = TraceLine(line);
    ASSERT_TRUE(entry) << line;
    EXPECT_EQ(entry->port, port);
    EXPECT_EQ(entry->direction, "<-");
    if (entry->what.starts_with("not a frame: ")) continue;
    EXPECT_TRUE(entry->what.starts_with("read answer: module-baud=9600 ") ||
                entry->what.starts_with("write request or its answer: module-baud=9600 "))
        << line;
    EXPECT_NE(entry->what.find(" freq=434.00 "), std::string::npos) << line;
    ++frames;
  }
  EXPECT_EQ(frames, 2U) << r.out;
  const std::vector<std::string> said = Lines(r.err);
  ASSERT_EQ(said.size(), 2U) << r.err;
  EXPECT_EQ(said[0], "vesk7t-cli: monitor: listening on " + port +
                         " at 9600 Bd, parity none, sending nothing; Ctrl-C stops");
  EXPECT_TRUE(said[1].starts_with("vesk7t-cli: monitor: " + port + ": 2 frames, ")) << said[1];
}

// The emulated module's tap shows what a command and the module say to
// each other, in both directions.
TEST_F(LineTest, MonitorOnTheEmulatorsTapShowsAReadAndItsAnswer) {
  test_support::EmulatorProcess module;
  ASSERT_TRUE(module.Launch({"--port-dir", PortDirectory(), "--tap"}, m_runtime + "/tapped.log"));
  ASSERT_TRUE(module.AwaitPortLines(2));  // the module's line, then its tap's
  const test_support::EmulatorProcess::Port& tap = module.Ports()[1];
  EXPECT_GT(tap.number, module.Number());
  ASSERT_EQ(SpeedOf(tap.device, B1200), B1200);
  CliProcess monitor({"monitor", "-p", tap.Name(), "--count", "2", "--duration", "60000"}, m_runtime);
  AwaitOpened(tap.device);
  const CliResult read = Cli({"read", "-p", module.Name()});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  const CliResult r = monitor.Finish();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> frames;
  for (const std::string& line : Lines(r.out)) {
    const std::optional<TraceEntry> entry = TraceLine(line);
    ASSERT_TRUE(entry) << line;
    frames.push_back(entry->what);
  }
  ASSERT_EQ(frames.size(), 2U) << r.out;
  EXPECT_EQ(frames[0], "read request (no data)");
  EXPECT_TRUE(frames[1].starts_with("read answer: module-baud=9600 module-parity=none freq=434.00 "))
      << frames[1];
  EXPECT_NE(r.err.find("monitor: " + tap.Name() + ": 2 frames, 50 bytes, 0 errors"), std::string::npos)
      << r.err;
}

// A failure after frames is one JSON line more, as the frames are.
TEST_F(LineTest, MonitorJsonEndsAFailureWithOneMoreLine) {
  // Shared: the script may outlive this body when an assertion ends it.
  const auto opened = std::make_shared<std::atomic<bool>>(false);
  test_support::ScriptedLine& line = StartScriptedLine([opened](FarEnd& far) {
    while (!*opened && far.Pause(std::chrono::milliseconds(5))) {
    }
    for (int round = 0; round < 5 && far.Send(kRecord) && far.Pause(std::chrono::milliseconds(50)); ++round) {
    }
    far.HangUp();
  });
  CliProcess process({"monitor", "-p", line.Name(), "--json"}, m_runtime);
  AwaitOpened(line.Device());
  *opened = true;
  const CliResult r = process.Finish();
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2U) << r.out;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(Json::parse(lines[i])["type"], "frame") << lines[i];
  }
  const Json failure = Json::parse(lines.back());
  EXPECT_EQ(failure["exit_code"], kPortFailed) << lines.back();
  EXPECT_EQ(failure["port"], line.Name());
  // After the banner, the failure's own line on stderr too.
  const std::vector<std::string> said = Lines(WithoutKeptLines(r.err));
  ASSERT_FALSE(said.empty()) << r.err;
  EXPECT_EQ(said.back(), "vesk7t-cli: " + failure["message"].get<std::string>());
}

TEST_F(LineTest, MonitorSendsNothingAndEndsAtItsDurationOrAStopRequest) {
  test_support::ScriptedLine& line = StartScriptedLine([](FarEnd& far) {
    while (!far.Stopping()) far.Read(std::chrono::milliseconds(10));
  });
  CliResult r = Cli({"monitor", "-p", line.Name(), "--duration", "50"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");

  ASSERT_EQ(SpeedOf(line.Device(), B1200), B1200);
  CliProcess process({"monitor", "-p", line.Name()}, m_runtime);
  AwaitOpened(line.Device());
  process.Signal(SIGTERM);
  r = process.Finish();
  EXPECT_EQ(r.exitCode, 0) << r.err;  // a monitor is meant to be stopped
  EXPECT_EQ(r.err, "vesk7t-cli: monitor: listening on " + line.Name() +
                       " at 9600 Bd, parity none, sending nothing; Ctrl-C stops\n"
                       "vesk7t-cli: monitor: " + line.Name() + ": 0 frames, 0 bytes, 0 errors\n");
  line.Stop();
  EXPECT_TRUE(line.Heard().empty());
}

// A line that hangs up ends the monitor. (What came just before a hang-up
// may be dropped by the line itself: ModuleLink's tests show that what the
// port has read comes out.)
TEST_F(LineTest, MonitorEndsWhenTheLineHangsUp) {
  std::atomic<bool> go{false};
  test_support::ScriptedLine& line = StartScriptedLine([&go](FarEnd& far) {
    while (!go.load()) {
      if (!far.Pause(std::chrono::milliseconds(5))) return;
    }
    far.HangUp();
  });
  ASSERT_EQ(SpeedOf(line.Device(), B1200), B1200);
  CliProcess process({"monitor", "-p", line.Name()}, m_runtime);
  AwaitOpened(line.Device());
  go = true;
  const CliResult r = process.Finish();
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: monitor: listening on " + line.Name() +
                       " at 9600 Bd, parity none, sending nothing; Ctrl-C stops\n"
                       "vesk7t-cli: " + line.Name() + ": the device hung up\n");
}

// A reader that goes away (`monitor | head -n 1`) ends the monitor as it
// ends cat: at once and quietly, however many frames the line brings.
TEST_F(LineTest, MonitorEndsQuietlyWhenItsReaderGoesAway) {
  const test_support::ScriptedLine& line = StartScriptedLine([](FarEnd& far) {
    while (far.Send(kRecord)) {
    }
  });
  const CliResult r =
      RunCliWithClosedStdout({"monitor", "-p", line.Name(), "--duration", "20000"}, m_runtime);
  EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 300);
  // What it listened to, and nothing after.
  EXPECT_EQ(r.err.substr(0, 300), "vesk7t-cli: monitor: listening on " + line.Name() +
                                      " at 9600 Bd, parity none, sending nothing; Ctrl-C stops\n");
  EXPECT_LT(r.took, std::chrono::milliseconds(10'000));  // half the duration
}

// A number out of its range is an invalid value; an option monitor does not
// take is a usage error.
TEST_F(LineTest, MonitorRefusesBadOptions) {
  const std::vector<std::pair<Args, int>> cases = {
      {{"monitor", "-p", "COM1", "--count", "0"}, kInvalidValue},
      {{"monitor", "-p", "COM1", "--duration", "0"}, kInvalidValue},
      {{"monitor", "-p", "COM1", "-b", "fast"}, kInvalidValue},
      {{"monitor", "-p", "COM1", "--timeout", "10"}, kUsage}};
  for (const auto& [args, status] : cases) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exitCode, status) << testing::PrintToString(args) << ": " << r.err;
  }
}

}  // namespace
