// The length-aware response reader: frames the window's assembler cannot
// take, noise and false starts before an answer, and what is no frame.

#include "frames/response_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frames/frame_layout.h"
#include "tests/support/bytes.h"
#include "tests/support/row_name.h"

namespace {

using test_support::Bytes;
using test_support::Hex;

// Feeds bytes one at a time into a ResponseReader, whose Push returns a Found once a start of two
// sync bytes is followed by the whole frame its length byte describes, ending in CR LF. Each case
// checks where that frame begins, how long it is, whether its checksum matches, and the reason
// given for the first start the reader gave up on. The other tests check the starts still waiting
// for bytes, that offsets keep counting across frames and noise, and that a flood of sync bytes
// keeps only a few rejections while counting every one. A frame of length byte n is n + 11 bytes
// long, so 0E gives 25.
struct ReaderCase {
  const char* name;
  std::string hex;
  std::optional<std::size_t> start;  // where the frame found begins; none: no frame
  std::size_t length = 0;            // its bytes
  bool checksumMatches = true;
  std::string rejected;  // the first rejected start's reason, "" when none
};

class ReadsByLength : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReadsByLength, FindsTheFrameItsLengthByteDescribes) {
  const ReaderCase& c = GetParam();
  const Bytes bytes = Hex(c.hex);
  ResponseReader reader;
  std::optional<ResponseReader::Found> found;
  std::size_t foundAfter = 0;
  // The loop stops at the first Found, so foundAfter is the count of bytes pushed when it came.
  for (std::size_t i = 0; i < bytes.size() && !found; ++i) {
    found = reader.Push(bytes[i]);
    foundAfter = i + 1;
  }
  ASSERT_EQ(found.has_value(), c.start.has_value());
  if (found) {
    EXPECT_EQ(found->start, *c.start);
    EXPECT_EQ(found->bytes.size(), c.length);
    EXPECT_EQ(foundAfter, *c.start + c.length) << "found with its LF, not later";
    EXPECT_EQ(found->checksumMatches, c.checksumMatches);
    const Bytes expected(bytes.begin() + static_cast<std::ptrdiff_t>(*c.start),
                         bytes.begin() + static_cast<std::ptrdiff_t>(*c.start + c.length));
    EXPECT_EQ(found->bytes, expected);
  }
  // An empty reason means no start was rejected at all, not merely none first.
  if (c.rejected.empty()) {
    EXPECT_TRUE(reader.RejectedStarts().empty());
  } else {
    ASSERT_FALSE(reader.RejectedStarts().empty());
    EXPECT_EQ(reader.RejectedStarts().front().why, c.rejected);
  }
}

// The read command's answer for the default record: 8 header bytes, 14 payload bytes, checksum, CR
// LF.
const std::string kResponse =
    "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 00 00 00 07 00 04 BC 0D 0A";

// Offsets in the reasons count from the rejected start. In FrequencyAFAF79 the payload's AF AF at
// offset 10 opens a start whose length byte, at offset 17, is 00, so it wants CR LF at offsets 19
// and 20. In the noise case, the false start's length byte F0 asks for 251 bytes, so the real
// answer completes first and nothing is rejected.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReadsByLength,
    testing::Values(
        ReaderCase{"ExampleAnswer", kResponse, 0, 25, true, ""},
        ReaderCase{"NodeIdAFAF",
                   "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 AF AF 00 07 00 04 1A 0D 0A", 0, 25,
                   true, ""},
        ReaderCase{"NodeId0D0A",
                   "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 0D 0A 00 07 00 04 D3 0D 0A", 0, 25,
                   true, ""},
        ReaderCase{"FrequencyAFAF79",
                   "AF AF 00 00 AF 80 02 0E 04 00 AF AF 79 0B 00 07 00 00 00 07 00 04 95 0D 0A", 0, 25,
                   true, "its length byte 0 puts CR LF at offsets 9, 10, which hold 07 00"},
        ReaderCase{"StrayAFBefore", "AF " + kResponse, 1, 25, true,
                   "its length byte 2 puts CR LF at offsets 11, 12, which hold 6C 80"},
        ReaderCase{"NoiseAndAFalseStartWithAHugeLength",
                   "13 55 AF AF 01 02 03 04 05 F0 07 08 " + kResponse, 12, 25, true, ""},
        ReaderCase{"BadChecksum",
                   "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 00 00 00 07 00 04 BD 0D 0A", 0, 25,
                   false, ""},
        ReaderCase{"EmptyPayload", "AF AF 00 00 AF 80 02 00 8F 0D 0A", 0, 11, true, ""},
        ReaderCase{"NoCrLfWhereTheLengthSays",
                   "AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 00 00 00 07 00 04 BC 0D 41",
                   std::nullopt, 0, true,
                   "its length byte 14 puts CR LF at offsets 23, 24, which hold 0D 41"},
        ReaderCase{"NoFrameStart", "0D 0A AF 0D 0A 00 AF", std::nullopt, 0, true, ""}),
    test_support::RowName<ReaderCase>);

TEST(ResponseReader, TellsWhatAnIncompleteFrameStillNeedsAndStartsAfreshAfterAFrame) {
  ResponseReader reader;
  const Bytes response = Hex(kResponse);
  // A frame is only found when its last byte arrives, so the first 10 give nothing and leave 25 -
  // 10 = 15 missing.
  for (std::size_t i = 0; i < 10; ++i) EXPECT_FALSE(reader.Push(response[i]));
  std::vector<ResponseReader::Pending> pending = reader.PendingStarts();
  ASSERT_EQ(pending.size(), 1U);
  EXPECT_EQ(pending[0].start, 0U);
  EXPECT_EQ(pending[0].held, 10U);
  EXPECT_EQ(pending[0].missing, 15U);
  for (std::size_t i = 10; i < response.size(); ++i) {
    EXPECT_EQ(reader.Push(response[i]).has_value(), i + 1 == response.size());
  }
  // Offsets go on; the next frame is found on its own.
  EXPECT_TRUE(reader.PendingStarts().empty());
  std::optional<ResponseReader::Found> again;
  for (const std::uint8_t b : response) again = reader.Push(b);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->start, 25U);
}

TEST(ResponseReader, EndlessNoiseKeepsOnlyWhatAFrameCouldNeed) {
  ResponseReader reader;
  // Values 0 to 6 never form a sync pair, so no start is ever held, and the answer's start of
  // 100000 shows every noise byte was still counted.
  for (int i = 0; i < 100000; ++i) EXPECT_FALSE(reader.Push(static_cast<std::uint8_t>(i % 7)));
  std::optional<ResponseReader::Found> found;
  for (const std::uint8_t b : Hex(kResponse)) found = reader.Push(b);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->start, 100000U);
  EXPECT_TRUE(found->checksumMatches);
}

// A line sending nothing but 0xAF: from the second byte on, every byte
// starts a frame whose length byte, 0xAF, puts its CR LF on two more 0xAF.
// Each rejection is counted, and only the first few are kept.
TEST(ResponseReader, AFloodOfSyncBytesKeepsTheFirstRejectionsAndCountsEvery) {
  ResponseReader reader;
  constexpr std::size_t kFlood = 100000;
  for (std::size_t i = 0; i < kFlood; ++i) ASSERT_FALSE(reader.Push(frames::kSync));
  // The start at s is refuted once its 186th byte is in: at offset s + 185.
  const std::size_t frameLength = frames::FrameLength(frames::kSync);
  // Starts 0 to kFlood - 186 reach their 186th byte inside the flood, which gives 99815
  // rejections.
  EXPECT_EQ(reader.RejectionCount(), kFlood - frameLength + 1);
  ASSERT_EQ(reader.RejectedStarts().size(), ResponseReader::kRejectionsKept);
  for (std::size_t i = 0; i < ResponseReader::kRejectionsKept; ++i) {
    EXPECT_EQ(reader.RejectedStarts()[i].start, i);
  }
  EXPECT_EQ(reader.RejectedStarts().front().why,
            "its length byte 175 puts CR LF at offsets 184, 185, which hold AF AF");
  // The 184 starts from kFlood - 185 to kFlood - 2 have not reached 186 bytes yet, and the last
  // byte has no second sync byte after it.
  EXPECT_EQ(reader.PendingStarts().size(), frameLength - 2) << "the starts not yet refuted";
}

}  // namespace
