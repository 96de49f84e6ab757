// The subcommands' run functions called directly, as vesk7t-cli calls them
// once the command line is parsed: what they print, and which failure
// (status) ends them before a port is touched.

#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "frames/fields.h"
#include "frames/default_settings.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "frames/hex_text.h"
#include "tests/support/records.h"
#include "tests/cli_unit/failure_of.h"
#include "tests/support/row_name.h"
#include "tools/cli/decode_command.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/hex.h"
#include "tools/cli/profile.h"
#include "tools/cli/write_command.h"

namespace {

// What the run function prints on stdout, kept while the test runs.
class StdoutCapture {
 public:
  StdoutCapture() : m_previous(std::cout.rdbuf(m_text.rdbuf())) {}
  ~StdoutCapture() { std::cout.rdbuf(m_previous); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  std::string Text() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
  std::streambuf* m_previous;
};

struct DecodedFrame {
  const char* name;
  Payload payload;
  std::uint8_t command;
};

class DecodeRun : public ::testing::TestWithParam<DecodedFrame> {};

// decode --json of a whole frame names every offset and gives the record
// the frame carries as the profile export would write.
TEST_P(DecodeRun, GivesTheFramesRecordAsAProfile) {
  const Frame frame = EncodeFrame(GetParam().command, GetParam().payload);
  cli::DecodeArguments args;
  args.json = true;
  args.hex = {HexText(frame)};
  StdoutCapture out;
  cli::RunDecode(args);

  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(out.Text());
  EXPECT_EQ(json["profile"], cli::ProfileOf(GetParam().payload));
  EXPECT_EQ(json["offsets"].size(), frame.size());
  EXPECT_EQ(json["length_aware_reader"]["outcome"], "good frame");
  EXPECT_EQ(json["window_assembler"]["outcome"], "good frame");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, DecodeRun,
    ::testing::Values(DecodedFrame{"WindowsDefaultsWritten", EncodePayload(kDefaultSettings),
                                   frames::kCommandWrite},
                      DecodedFrame{"OtherRecordRead", EncodePayload(test_support::OtherRecord()),
                                   frames::kCommandRead},
                      DecodedFrame{"ThirdRecordRead", EncodePayload(test_support::ThirdRecord()),
                                   frames::kCommandRead}),
    test_support::RowName<DecodedFrame>);

// A port that cannot be opened anywhere: a run that got as far as opening it
// ends with kPortFailed.
constexpr const char* kNoSuchPort = "/nonexistent-vesk7t/ttyNONE";

struct WriteCase {
  const char* name;
  const char* option;  // with `value`; none when null
  const char* value;
  const char* baud;
  cli::ExitStatus status;
};

class WriteRun : public ::testing::TestWithParam<WriteCase> {};

// Every value is checked before the port is opened: a refused value or
// nothing to write ends the run with its own status, not the port's.
TEST_P(WriteRun, ChecksEverythingBeforeThePort) {
  const WriteCase& c = GetParam();
  cli::WriteArguments args;
  args.line.port = kNoSuchPort;
  args.line.baud = c.baud;
  if (c.option != nullptr) args.values[frames::FindField(c.option)] = c.value;
  StdoutCapture out;
  const cli::Failure failure = cli_unit_test::FailureOf([&] { cli::RunWrite(args); });
  EXPECT_EQ(failure.Status(), c.status) << failure.what();
  EXPECT_EQ(out.Text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, WriteRun,
    ::testing::Values(WriteCase{"GoodValueGetsAsFarAsThePort", "--power", "5", "9600",
                                cli::ExitStatus::kPortFailed},
                      WriteCase{"RefusedValue", "--power", "8", "9600", cli::ExitStatus::kInvalidValue},
                      WriteCase{"RefusedBaud", "--power", "5", "96OO", cli::ExitStatus::kInvalidValue},
                      WriteCase{"NothingToWrite", nullptr, nullptr, "9600", cli::ExitStatus::kUsage}),
    test_support::RowName<WriteCase>);

}  // namespace
