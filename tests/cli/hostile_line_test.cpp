// vesk7t-cli against lines that do not behave: a flood, a line that echoes
// what is sent, answers of another command, late duplicates, a module that
// falls silent. Each line is a pseudo-terminal whose far end a script drives
// (ScriptedLine) while the real binary runs against it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frames/default_settings.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/sanitizers.h"

namespace {

using namespace cli_test;
using test_support::AnswerAsTheModule;
using test_support::EchoThenModule;
using test_support::FarEnd;
using test_support::Loopback;

// A command byte no request carries.
constexpr std::uint8_t kForeignCommand = 0x05;

Payload Defaults() { return EncodePayload(kDefaultSettings); }

// The module keeps the record written, but answers the write with a frame
// of another command that carries it.
void WriteAnsweredWithAForeignCommand(FarEnd& far) {
  Payload held = Defaults();
  far.ForEachRequest([&](const Frame& request) {
    Frame answer = AnswerAsTheModule(request, held);
    if (request[frames::kOffsetCommand] == frames::kCommandWrite)
      answer = EncodeFrame(kForeignCommand, held);
    far.Send(answer);
  });
}

// Every answer to a read comes once more 30 ms later, before the next request
// is heard.
void ReadAnswersRepeated(FarEnd& far) {
  Payload held = Defaults();
  far.ForEachRequest([&](const Frame& request) {
    const Frame answer = AnswerAsTheModule(request, held);
    far.Send(answer);
    if (request[frames::kOffsetCommand] == frames::kCommandRead &&
        far.Pause(std::chrono::milliseconds(30))) {
      far.Send(answer);
    }
  });
}

// "PORT" stands for the line's name.
std::string OnPort(std::string text, const std::string& port) {
  for (std::size_t at = text.find("PORT"); at != std::string::npos; at = text.find("PORT", at)) {
    text.replace(at, 4, port);
  }
  return text;
}
Args OnPort(Args args, const std::string& port) {
  for (std::string& a : args) a = OnPort(a, port);
  return args;
}

std::string ProfileWithPower5() {
  Json profile = DefaultProfile();
  profile["power"] = 5;
  return profile.dump();
}

struct HostileLine {
  const char* name;
  std::function<void(FarEnd&)> script;
  Args args;
  int exitCode;
  std::string err;  // what stderr says, in part
  std::string out;  // what stdout says
};

void PrintTo(const HostileLine& line, std::ostream* out) { *out << line.name; }

class AnswersAreMatchedToTheirRequest : public CliTest,
                                        public ::testing::WithParamInterface<HostileLine> {};

TEST_P(AnswersAreMatchedToTheirRequest, OnAHostileLine) {
  const HostileLine& c = GetParam();
  const test_support::ScriptedLine& line = StartScriptedLine(c.script);
  const CliResult r = Cli(OnPort(c.args, line.Name()), ProfileWithPower5());
  EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_EQ(r.out, OnPort(c.out, line.Name()));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, AnswersAreMatchedToTheirRequest,
    ::testing::Values(
        // The read request's all-zero payload is no record.
        HostileLine{"LoopbackRead",
                    Loopback,
                    {"read", "-p", "PORT", "--timeout", "300"},
                    kNoAnswer,
                    "no answer within 300 ms: the line echoes what is sent",
                    ""},
        // The echo of a write is the module's answer byte for byte: only a
        // line known not to echo lets it count.
        HostileLine{"LoopbackImportWithoutVerifying",
                    Loopback,
                    {"import", "-p", "PORT", "--timeout", "300", "--no-verify", "-"},
                    kNoAnswer,
                    "no answer within 300 ms: the line echoes what is sent",
                    ""},
        HostileLine{"EchoBeforeEveryAnswer",
                    EchoThenModule,
                    {"write", "-p", "PORT", "--power", "5"},
                    0,
                    "",
                    "power: 7 -> 5\nPORT: written and verified\n"},
        HostileLine{"EchoBeforeEveryAnswerImport",
                    EchoThenModule,
                    {"import", "-p", "PORT", "-"},
                    0,
                    "",
                    "power: 7 -> 5\nPORT: written and verified\n"},
        HostileLine{"WriteAnsweredWithAForeignCommand",
                    WriteAnsweredWithAForeignCommand,
                    {"import", "-p", "PORT", "--timeout", "300", "-"},
                    kNoAnswer,
                    "no answer within 300 ms: 1 frame with another command than the request's (01) "
                    "came: AF AF 00 00 AF 80 05 0E",
                    ""},
        // The repeat lands while the write waits for its answer.
        HostileLine{"ReadAnswerRepeatedLate",
                    ReadAnswersRepeated,
                    {"write", "-p", "PORT", "--power", "5"},
                    0,
                    "",
                    "power: 7 -> 5\nPORT: written and verified\n"}),
    test_support::RowName<HostileLine>);

// A line that sends nothing but 0xAF, as fast as it goes: every byte starts
// a frame that its length byte (0xAF) then refutes. The wait still ends at
// the timeout, and what the tool keeps of the flood stays small.
TEST_F(CliTest, AFloodOfSyncBytesEndsAtTheTimeoutWithFlatMemory) {
  const test_support::ScriptedLine& line =
      StartScriptedLine([](FarEnd& far) { far.Flood(frames::kSync); });
  const CliResult r = Cli({"read", "-p", line.Name(), "--timeout", "2000"});
  EXPECT_TRUE(r.exitCode == kNoAnswer || r.exitCode == kBadAnswer) << r.exitCode << ": " << r.err;
  EXPECT_EQ(r.out, "");
  // Ten times the timeout, and far more memory than a few buffers need
  // (which AddressSanitizer's quarantine of freed buffers hides).
  EXPECT_LT(r.took, std::chrono::milliseconds(20'000));
  if (!test_support::kAddressSanitizer) {
    EXPECT_LT(r.peakResidentKiB, 64 * 1024);
  }
  RecordProperty("took_ms", static_cast<int>(r.took.count()));
  RecordProperty("peak_resident_kib", static_cast<int>(r.peakResidentKiB));
}

// The module takes the write and answers it, then falls silent: the write
// was made, and the message says so.
void SilentAfterTheWrite(FarEnd& far) {
  Payload held = Defaults();
  bool written = false;
  far.ForEachRequest([&](const Frame& request) {
    if (written) return;
    far.Send(AnswerAsTheModule(request, held));
    written = request[frames::kOffsetCommand] == frames::kCommandWrite;
  });
}

TEST_F(CliTest, AWriteWhoseReadBackGetsNoAnswerSaysTheModuleWasWritten) {
  const std::string said = "written (the echo matched), but the read-back got no answer within 300 ms";
  const test_support::ScriptedLine& one = StartScriptedLine(SilentAfterTheWrite);
  CliResult r = Cli({"write", "-p", one.Name(), "--power", "5", "--timeout", "300"});
  EXPECT_EQ(r.exitCode, kNoAnswer) << r.err;
  EXPECT_EQ(WithoutKeptLines(r.err), "vesk7t-cli: " + one.Name() + ": " + said + "\n");

  const test_support::ScriptedLine& other = StartScriptedLine(SilentAfterTheWrite);
  r = Cli({"provision", "--profile", "-", "--timeout", "300", other.Name()}, ProfileWithPower5());
  EXPECT_EQ(r.exitCode, kNoAnswer) << r.err;
  EXPECT_NE(r.out.find(other.Name() + "  node 0  no answer (4): " + other.Name() + ": " + said + "\n"),
            std::string::npos)
      << r.out;
}

// The far end goes away while the tool waits for the answer, as a pulled
// adapter or a killed emulator does: the wait ends there, not at the timeout.
TEST_F(CliTest, AHangUpEndsTheWaitWithStatus3) {
  const test_support::ScriptedLine& line = StartScriptedLine([](FarEnd& far) {
    if (far.NextRequest()) far.HangUp();
  });
  const CliResult r = Cli({"read", "-p", line.Name(), "--timeout", "20000"});
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: " + line.Name() + ": the device hung up\n");
  EXPECT_LT(r.took, std::chrono::milliseconds(10'000));  // half the timeout
}

// A line that takes no bytes (its output held back, as a peer's XOFF does):
// sending counts in the timeout, which the tool keeps, instead of three
// one-second attempts whatever the timeout.
TEST_F(CliTest, ALineThatTakesNoBytesEndsWithinTheTimeout) {
  test_support::ScriptedLine& line = StartScriptedLine([](FarEnd&) {});
  std::string why;
  ASSERT_TRUE(line.SuspendPortOutput(why)) << why;
  const CliResult r = Cli({"read", "-p", line.Name(), "--timeout", "100"});
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  EXPECT_NE(r.err.find("cannot send the request"), std::string::npos) << r.err;
  EXPECT_LT(r.took, std::chrono::milliseconds(2'500));  // the old wait was 3 s
  RecordProperty("took_ms", static_cast<int>(r.took.count()));
}

}  // namespace
