// vesk7t-cli decode: the documented frames, and frames the window's assembler
// cannot take.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/cli/cli_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/row_name.h"

namespace {

// One frame, given as hex, and what decode must say about it. The same hex is run once as text and
// once with --json, so `reader` and `window` must equal the JSON summaries exactly, while `row`
// only has to appear somewhere in the layout.
struct DecodeCase {
  const char* name;
  // Given to decode as one argument: the rows use spaced pairs, unspaced runs, or a mix of both
  // (ExampleWriteRequest), so all of these must parse.
  const char* hex;
  const char* reader;  // the "length-aware reader:" line
  const char* window;  // the "window's assembler:" line
  // Matched with a newline on each side, so it must be a whole line, including the leading spaces
  // that right-align the offset column.
  const char* row;     // one row of the layout that must be there
};

// Each test its own scratch directory: tests run in parallel.
class Decode : public ::testing::TestWithParam<DecodeCase> {
 protected:
  // Stops the test before any run if the scratch directory could not be made, since every run uses
  // it as the runtime directory.
  void SetUp() override { ASSERT_TRUE(m_scratch.ok()); }
  test_support::ScratchDirectory m_scratch{"decode"};
};

// Both renderings of the same bytes must agree: the text output holds both summary lines and the
// layout row, and the JSON summaries equal the same strings.
TEST_P(Decode, ExplainsEveryOffsetAndBothReadings) {
  const DecodeCase& c = GetParam();
  // `r` is reused for the --json run below, so failure messages after that point show the second
  // output.
  cli_test::CliResult r = cli_test::RunCli({"decode", c.hex}, m_scratch.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The leading newline means a summary line is never the first line of output; that line is
  // "frame: …", as DecodeKind checks.
  EXPECT_NE(r.out.find(std::string("\nlength-aware reader: ") + c.reader + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(std::string("\nwindow's assembler: ") + c.window + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(std::string("\n") + c.row + "\n"), std::string::npos) << r.out;

  // --json comes before the hex here, so the option is also accepted ahead of the operand.
  r = cli_test::RunCli({"decode", "--json", c.hex}, m_scratch.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // parse throws on output that is not JSON, and gtest reports that as a failure of this test.
  const nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["length_aware_reader"]["summary"], c.reader);
  EXPECT_EQ(json["window_assembler"]["summary"], c.window);
}

// In Truncated, 10 bytes are given, and the length byte 0x0E says 14 payload bytes, so 25 in all:
// 25 − 10 = 15 short, as the reader line states. In NodeId0D0A, CR LF at offsets 16 and 17 end the
// window's frame after 18 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cli, Decode,
    ::testing::Values(
        DecodeCase{"ReadRequest",
                   "AF AF 00 00 AF 80 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9D 0D 0A",
                   "a good frame, offsets 0 to 24", "a good frame",
                   "    22  9D    checksum           matches: offsets 0 to 21 of the frame sum to 0x9D"},
        DecodeCase{"ExampleWriteRequest", "AFAF0000AF80010E04006C80120B00070000000700 04BB0D0A",
                   "a good frame, offsets 0 to 24", "a good frame",
                   "    10  6C    frequency code     434.00 MHz (code 7110674, 0x6C8012)"},
        DecodeCase{"ZeroPayloadWrite",
                   "AF AF 00 00 AF 80 01 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9C 0D 0A",
                   "a good frame, offsets 0 to 24", "a good frame",
                   "    13  00    spreading factor   code 0 (not in the table)"},
        DecodeCase{
            "ChangedPayloadByte",
            "AF AF 00 00 AF 80 01 0E 04 00 6C 80 12 0B 00 07 00 00 00 06 00 04 BB 0D 0A",
            "a bad checksum, offsets 0 to 24",
            "a bad checksum: offset 24: CR LF end the frame after 25 bytes; the window judges "
            "it a bad checksum",
            "    22  BB    checksum           does not match: offsets 0 to 21 of the frame sum to 0xBA"},
        DecodeCase{"NodeIdAFAF",
                   "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 AF AF 00 07 00 04 1A 0D 0A",
                   "a good frame, offsets 0 to 24",
                   "no frame: offset 16: two 0xAF in a row in the payload restart the frame; the 16 "
                   "bytes collected since offset 0 are dropped; the bytes end inside a frame: 9 bytes "
                   "held since offset 16, waiting for CR LF",
                   "    16  AF    node id            44975"},
        DecodeCase{"NodeId0D0A",
                   "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 0D 0A 00 07 00 04 D3 0D 0A",
                   "a good frame, offsets 0 to 24",
                   "a bad checksum: offset 17: CR LF end the frame after 18 bytes, not the 25 its "
                   "length byte 14 gives; the window judges it a bad checksum",
                   "    16  0D    node id            3338"},
        DecodeCase{
            "NoiseAndAFalseStartBeforeTheFrame",
            "13 AF AF 55 AF AF 00 00 AF 80 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9D 0D 0A",
            "a good frame, offsets 4 to 28 of 0 to 28",
            "a good frame, but not of all the bytes: "
            "offset 4: two 0xAF in a row restart the frame; the 3 bytes collected since offset 1 "
            "are dropped; offset 28: CR LF end the frame after 25 bytes; checksum matches: the "
            "window takes these parameters",
            "     0  13    (before the frame)"},
        DecodeCase{
            "Truncated", "AF AF 00 00 AF 80 02 0E 00 00",
            "no frame: the frame at offset 0 is incomplete, 15 bytes short",
            "no frame: the bytes end inside a frame: 10 bytes held since offset 0, waiting for CR LF",
            "     7  0E    payload length     14 bytes: the frame is 25 bytes long"}),
    test_support::RowName<DecodeCase>);

// A request or an answer, as far as the bytes tell: a read request's zero
// padding is no record; a write request and its answer are the same bytes.
struct KindCase {
  // How decode must classify a frame. Unlike DecodeCase, this checks the very first output line
  // and whether --json carries a profile at all.
  const char* name;
  const char* hex;
  const char* kind;  // "frame": the first line, and --json's "frame"
  const char* row;   // a row of the layout that must be there
  // False for both read requests, including the one with a bad checksum: a read request's padding
  // never counts as a record, whatever its checksum.
  bool hasProfile;   // --json "profile": only a record's
};

class DecodeKind : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(m_scratch.ok()); }
  test_support::ScratchDirectory m_scratch{"decode-kind"};
};

// The first text line must be exactly "frame: <kind>", and the JSON "frame" field must be the same
// string, so both outputs name the kind identically.
TEST_P(DecodeKind, TellsARequestFromAnAnswer) {
  const KindCase& c = GetParam();
  cli_test::CliResult r = cli_test::RunCli({"decode", c.hex}, m_scratch.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(std::string("frame: ") + c.kind + "\n")) << r.out;
  EXPECT_NE(r.out.find(std::string("\n") + c.row + "\n"), std::string::npos) << r.out;

  r = cli_test::RunCli({"decode", "--json", c.hex}, m_scratch.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["frame"], c.kind);
  // Only checks that the key is present or absent; the profile's contents are not compared here.
  EXPECT_EQ(json.contains("profile"), c.hasProfile) << r.out;
}

// ReadAnswer and Write differ only in the byte at offset 6 (02 versus 01) and the checksum (BC
// versus BB). ReadRequest and ReadRequestBadChecksum differ only in their checksum byte.
INSTANTIATE_TEST_SUITE_P(
    Cli, DecodeKind,
    ::testing::Values(
        KindCase{
            "ReadRequest", "AF AF 00 00 AF 80 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9D 0D 0A",
            "read request (no data)", "     8  00    padding            read request (no data)", false},
        KindCase{
            "ReadAnswer", "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 00 00 00 07 00 04 BC 0D 0A",
            "read answer", "    10  6C    frequency code     434.00 MHz (code 7110674, 0x6C8012)", true},
        KindCase{"Write", "AF AF 00 00 AF 80 01 0E 04 00 6C 80 12 0B 00 07 00 00 00 07 00 04 BB 0D 0A",
                 "write request or its answer",
                 "    10  6C    frequency code     434.00 MHz (code 7110674, 0x6C8012)", true},
        // A read request with a bad checksum is still no record.
        KindCase{"ReadRequestBadChecksum",
                 "AF AF 00 00 AF 80 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9E 0D 0A",
                 "read request (no data)", "     9  00    padding", false}),
    test_support::RowName<KindCase>);

}  // namespace
