// The module model fed as a line would feed it: what it answers, what it
// stores, what it ignores, and what each fault switch does to its answers.

#include "tools/module_model/module_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

#include "frames/default_settings.h"
#include "frames/frames.h"
#include "tests/support/bytes.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"
#include "tests/support/row_name.h"

namespace {

using module_model::Faults;
using module_model::ModuleModel;
using module_model::Noise;
using module_model::Reply;
using test_support::Bytes;
using test_support::Concat;
using test_support::Hex;
using test_support::OtherRecord;

// Position of the checksum in a frame with the standard payload length. Patched rewrites this
// byte, and the bad-checksum tests read it.
constexpr std::size_t kChecksumAt = frames::ChecksumOffset(frames::kPayloadLength);

// The answer to a read request with the default parameters.
const Bytes kDefaultReadAnswer =
    Hex("AF AF 00 00 AF 80 02 0E 04 00 6C 80 12 0B 00 07 00 00 00 07 00 04 BC 0D 0A");

// Copies a Frame into a Bytes vector so that request frames can be compared with the model's
// answers and patched byte by byte.
Bytes ToBytes(const Frame& frame) { return Bytes(frame.begin(), frame.end()); }

Bytes ReadBytes() { return ToBytes(ReadRequest()); }

// The write request as the PC side builds it. A model that stores the write answers with these
// same bytes.
Bytes WriteBytes(const ModuleSettings& settings) { return ToBytes(BuildWriteRequest(settings)); }

// A 25-byte frame with the given bytes patched in and, unless told not to,
// the checksum made right again.
Bytes Patched(Bytes frame, std::size_t offset, std::uint8_t value, bool fixChecksum = true) {
  frame[offset] = value;
  // The checksum is recomputed over every byte before it, so a frame with a patched field still
  // passes the checksum. If it is refused, the field alone is the cause.
  if (fixChecksum) frame[kChecksumAt] = FrameChecksum(frame.data(), kChecksumAt);
  return frame;
}

// Feeds one byte per call and collects the replies of every call. This checks that the model keeps
// a partly received request across calls. Replies are moved out of each call's result.
std::vector<Reply> FeedByteByByte(ModuleModel& model, const Bytes& bytes) {
  std::vector<Reply> replies;
  for (const std::uint8_t b : bytes) {
    for (Reply& r : model.Feed(std::span(&b, 1))) replies.push_back(std::move(r));
  }
  return replies;
}

// Concatenates the parts in order. Under the split fault this rebuilds the whole answer, so it can
// be compared with a one-part answer.
Bytes Joined(const Reply& reply) {
  Bytes out;
  for (const Bytes& part : reply.parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(ModuleModelAnswers, ReadRequestGetsTheCurrentParameters) {
  ModuleModel model(kDefaultSettings);
  const std::vector<Reply> replies = model.Feed(ReadBytes());
  ASSERT_EQ(replies.size(), 1U);
  // The reply carries the request it answers, as well as the bytes that go back on the line.
  EXPECT_EQ(ToBytes(replies[0].request), ReadBytes());
  ASSERT_EQ(replies[0].parts.size(), 1U);
  EXPECT_EQ(replies[0].parts[0], kDefaultReadAnswer);
}

TEST(ModuleModelAnswers, WriteRequestIsStoredAndAnsweredWithTheWrittenParameters) {
  ModuleModel model(kDefaultSettings);
  const Bytes write = WriteBytes(OtherRecord());

  const std::vector<Reply> replies = model.Feed(write);
  ASSERT_EQ(replies.size(), 1U);
  ASSERT_EQ(replies[0].parts.size(), 1U);
  // Same fixed bytes, the write command and the stored parameters: the answer
  // to a write is byte for byte the request.
  EXPECT_EQ(replies[0].parts[0], write);
  // A write changes the model's settings before any read, so the following read must answer with
  // the written parameters.
  EXPECT_TRUE(test_support::SameParameters(model.Settings(), OtherRecord()));

  const std::vector<Reply> reread = model.Feed(ReadBytes());
  ASSERT_EQ(reread.size(), 1U);
  // The re-read answer is the write frame with only the command byte turned to read and its
  // checksum fixed. So every stored parameter matches what was written.
  EXPECT_EQ(reread[0].parts.at(0), Patched(write, frames::kOffsetCommand, frames::kCommandRead));
}

struct FrequencyCase {
  const char* name;
  double written;
  std::uint32_t code;
  double readBack;
};

const FrequencyCase kFrequencyCases[] = {
    {"Mhz434", 434.00, 0x6C8012, 434.00},
    {"Mhz1023_99", 1023.99, 0xFFFF87, 1023.99},
    {"Mhz1024", 1024.00, 0x00002A, 0.00},  // the bits above 23 are lost
    {"Mhz22_81", 22.81, 0x05B3D7, 22.80},  // the read conversion's finer step shows below 22.82
};

class ModuleModelFrequency : public testing::TestWithParam<FrequencyCase> {};

INSTANTIATE_TEST_SUITE_P(ModuleModelAnswers, ModuleModelFrequency, testing::ValuesIn(kFrequencyCases),
                         test_support::RowName<FrequencyCase>);

TEST_P(ModuleModelFrequency, IsKeptAsTheModuleDoesAsItsCode) {
  const FrequencyCase& c = GetParam();
  // The frequency is checked on both routes into the model: given at construction and taken from a
  // write request. Both must give the same code and the same read-back value. The read-back value
  // may differ from the written one, as in the last two rows.
  const ModuleSettings settings = test_support::AtFrequency(kDefaultSettings, c.written);

  const ModuleModel initial(settings);
  // FrequencyCode is the value the model keeps. RfFrequency in Settings is converted back from it,
  // not taken from the written double.
  EXPECT_EQ(initial.FrequencyCode(), c.code);
  EXPECT_DOUBLE_EQ(initial.Settings().RfFrequency, c.readBack);

  ModuleModel written(kDefaultSettings);
  ASSERT_EQ(written.Feed(WriteBytes(settings)).size(), 1U);
  EXPECT_EQ(written.FrequencyCode(), c.code);
  EXPECT_DOUBLE_EQ(written.Settings().RfFrequency, c.readBack);
}

struct BadInput {
  std::string name;
  Bytes bytes;
};

// Every input here must get no answer and leave the defaults in place. WriteRequestPayloadChanged
// and ReadRequestWrongChecksum keep a stale checksum, so only the checksum is wrong.
// UnknownCommand, WrongLengthByte, NoCr and NoLf get their checksum fixed, so each is refused for
// its one field.
std::vector<BadInput> BadInputs() {
  const Bytes read = ReadBytes();
  const Bytes write = WriteBytes(OtherRecord());
  return {
      {"GarbageWithCrLf", Hex("00 11 22 33 0D 0A FF")},
      {"LoneSyncBytes", Hex("AF 00 AF 01 AF")},
      {"HalfAReadRequest", Bytes(read.begin(), read.begin() + 12)},
      {"ReadRequestWrongChecksum", Patched(read, kChecksumAt, 0x9E, false)},
      {"WriteRequestPayloadChanged", Patched(write, frames::kOffsetNetId, 7, false)},
      {"UnknownCommand", Patched(read, frames::kOffsetCommand, 0x03)},
      {"WrongLengthByte", Patched(read, frames::kOffsetLength, 0x0D)},
      {"NoCr", Patched(read, frames::CrOffset(frames::kPayloadLength), 0x00)},
      {"NoLf", Patched(read, frames::LfOffset(frames::kPayloadLength), 0x00)},
      {"WriteCutShort", Bytes(write.begin(), write.begin() + 15)},
      {"SyncPairAlone", Hex("AF AF")},
  };
}

// A bad input, fed in one block or byte by byte.
class ModuleModelBadInput : public testing::TestWithParam<std::tuple<BadInput, bool>> {};

std::string BadInputName(const testing::TestParamInfo<std::tuple<BadInput, bool>>& row) {
  // Appends the feeding mode to the input's name, so the two rows for one input get different test
  // names.
  return std::get<0>(row.param).name + (std::get<1>(row.param) ? "_ByteByByte" : "_InOneBlock");
}

INSTANTIATE_TEST_SUITE_P(ModuleModelIgnores, ModuleModelBadInput,
                         testing::Combine(testing::ValuesIn(BadInputs()), testing::Bool()), BadInputName);

TEST_P(ModuleModelBadInput, GetsNoAnswerAndTheNextRequestIsAnswered) {
  const BadInput& c = std::get<0>(GetParam());
  const bool byteByByte = std::get<1>(GetParam());
  const Bytes read = ReadBytes();
  ModuleModel model(kDefaultSettings);
  const auto feed = [&](const Bytes& bytes) {
    return byteByByte ? FeedByteByByte(model, bytes) : model.Feed(bytes);
  };
  // No reply may come out of the bad bytes, whether fed whole or byte by byte.
  EXPECT_TRUE(feed(c.bytes).empty());
  EXPECT_TRUE(test_support::SameParameters(model.Settings(), kDefaultSettings));

  const std::vector<Reply> replies = feed(read);
  ASSERT_EQ(replies.size(), 1U);
  // The read that follows still gets the exact default answer. So the bad bytes were neither
  // stored nor merged into the request.
  EXPECT_EQ(replies[0].parts.at(0), kDefaultReadAnswer);
  // Holding less than one frame length after the answer shows that no stale partial frame is left
  // to swallow a later request.
  EXPECT_LT(model.HeldBytes(), kFrameLength);
}

TEST(ModuleModelIgnores, CountsTheBytesItSkips) {
  ModuleModel model(kDefaultSettings);
  model.Feed(Hex("01 02 03 AF 04"));
  // All five bytes of the first block count as skipped, the lone AF among them.
  EXPECT_EQ(model.IgnoredBytes(), 5U);
  model.Feed(Concat({Hex("AF"), ReadBytes()}));  // the stray AF shifts nothing
  // The second block adds just one, for its leading AF (5 + 1 = 6). So none of the read request's
  // own bytes count as skipped.
  EXPECT_EQ(model.IgnoredBytes(), 6U);
}

TEST(ModuleModelFinds, RequestsByPositionWhateverTheirPayloadHolds) {
  // A sync pair or CR LF inside the payload would trip a byte-at-a-time
  // assembler; the module finds the request by its positions all the same.
  struct Case {
    std::string name;
    std::uint8_t high;
    std::uint8_t low;
  };
  // The node id bytes CustID_H and CustID_L are set to a sync pair and to CR LF. Either way the
  // write must give one reply and be stored in full.
  for (const Case& c : {Case{"node id AF AF", 0xAF, 0xAF}, Case{"node id 0D 0A", 0x0D, 0x0A}}) {
    SCOPED_TRACE(c.name);
    ModuleSettings settings = OtherRecord();
    settings.CustID_H = c.high;
    settings.CustID_L = c.low;
    ModuleModel model(kDefaultSettings);
    const std::vector<Reply> replies = model.Feed(WriteBytes(settings));
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_TRUE(test_support::SameParameters(model.Settings(), settings));
  }
}

TEST(ModuleModelFinds, EveryRequestInAStreamInOrder) {
  ModuleModel model(kDefaultSettings);
  const std::vector<Reply> replies =
      model.Feed(Concat({WriteBytes(OtherRecord()), Hex("AF"), ReadBytes(), Hex("00 AF AF 01")}));
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_EQ(replies[0].request[frames::kOffsetCommand], frames::kCommandWrite);
  EXPECT_EQ(replies[1].request[frames::kOffsetCommand], frames::kCommandRead);
  // The read's answer carries the NetID the write just stored. So the write was applied before the
  // read was answered.
  EXPECT_EQ(replies[1].parts.at(0)[frames::kOffsetNetId], OtherRecord().NetID);
}

TEST(ModuleModelFinds, EveryRequestHiddenInRandomGarbage) {
  // Random garbage (sync bytes included) between requests, cut into random
  // blocks: every request is answered once, in order, and the model never
  // holds more than one request length.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> byteValue(0, 255);
  std::uniform_int_distribution<int> garbageLength(0, 40);
  std::uniform_int_distribution<int> blockLength(1, 60);

  Bytes stream;
  std::vector<std::uint8_t> expectedNetIds;
  for (int i = 0; i < 300; ++i) {
    for (int n = garbageLength(random); n > 0; --n) {
      // Sync bytes are frequent, so that false starts are common.
      stream.push_back(byteValue(random) < 64 ? frames::kSync
                                              : static_cast<std::uint8_t>(byteValue(random)));
    }
    ModuleSettings settings = OtherRecord();
    // The cast wraps values above 255, so NetIDs repeat after 256 requests. The lists are compared
    // in order, so a lost, doubled or reordered request still shows.
    settings.NetID = static_cast<std::uint8_t>(i);
    const Bytes write = WriteBytes(settings);
    stream.insert(stream.end(), write.begin(), write.end());
    expectedNetIds.push_back(settings.NetID);
  }

  ModuleModel model(kDefaultSettings);
  std::vector<std::uint8_t> answeredNetIds;
  for (std::size_t at = 0; at < stream.size();) {
    // The block is cut to what remains, so the last block never runs past the stream's end.
    const std::size_t n = std::min(stream.size() - at, static_cast<std::size_t>(blockLength(random)));
    for (const Reply& r : model.Feed(std::span(stream.data() + at, n))) {
      answeredNetIds.push_back(r.request[frames::kOffsetNetId]);
    }
    at += n;
    // Checked after every block, so a partial request is never held beyond one frame length at any
    // point.
    ASSERT_LT(model.HeldBytes(), kFrameLength);
  }
  EXPECT_EQ(answeredNetIds, expectedNetIds);
}

TEST(ModuleModelFaults, SilentAnswersNothingButStillAppliesAWrite) {
  ModuleModel model(kDefaultSettings);
  model.SetFaults(Faults{.silent = true});
  const std::vector<Reply> replies = model.Feed(Concat({WriteBytes(OtherRecord()), ReadBytes()}));
  // Silence still yields one reply per request, each with no parts, so the caller can still tell
  // which requests were taken.
  ASSERT_EQ(replies.size(), 2U);
  EXPECT_TRUE(replies[0].parts.empty());
  EXPECT_TRUE(replies[1].parts.empty());
  EXPECT_TRUE(test_support::SameParameters(model.Settings(), OtherRecord()));
}

// NetID chosen so that the right checksum is followed by an LF or a sync
// byte: the wrong one must step over those.
struct ChecksumCase {
  const char* name;
  std::uint8_t netId;
  std::uint8_t rightChecksum;
};

const ChecksumCase kChecksumCases[] = {
    {"NetId00", 0x00, 0x9C},
    {"NetId12", 0x12, 0xAE},
    {"NetId6D", 0x6D, 0x09},
};

class ModuleModelBadChecksum : public testing::TestWithParam<ChecksumCase> {};

INSTANTIATE_TEST_SUITE_P(ModuleModelFaults, ModuleModelBadChecksum, testing::ValuesIn(kChecksumCases),
                         test_support::RowName<ChecksumCase>);

TEST_P(ModuleModelBadChecksum, ChangesOnlyTheChecksumAndNeverToLfOrSync) {
  const ChecksumCase& c = GetParam();
  ModuleSettings zero{};
  zero.NetID = c.netId;
  const Bytes write = WriteBytes(zero);
  // Confirms the row's stated right checksum against the built frame before the model is tested,
  // so each row really sets up the LF or sync case it names.
  ASSERT_EQ(write[kChecksumAt], c.rightChecksum);

  ModuleModel model(kDefaultSettings);
  model.SetFaults(Faults{.badChecksum = true});
  const std::vector<Reply> replies = model.Feed(write);
  ASSERT_EQ(replies.size(), 1U);
  ASSERT_EQ(replies[0].parts.size(), 1U);
  const Bytes& answer = replies[0].parts[0];
  ASSERT_EQ(answer.size(), write.size());
  EXPECT_NE(answer[kChecksumAt], c.rightChecksum);
  EXPECT_NE(answer[kChecksumAt], frames::kLf);
  EXPECT_NE(answer[kChecksumAt], frames::kSync);
  // Zeroing the checksum in both frames and comparing them shows that every other byte of the
  // answer equals the request.
  EXPECT_EQ(Patched(answer, kChecksumAt, 0), Patched(write, kChecksumAt, 0));
  EXPECT_TRUE(test_support::SameParameters(model.Settings(), zero));  // the write itself was good
}

TEST(ModuleModelFaults, SplitAnswerComesInTwoPartsThatMakeTheWholeAnswer) {
  ModuleModel model(kDefaultSettings);
  model.SetFaults(Faults{.split = true});
  const std::vector<Reply> replies = model.Feed(ReadBytes());
  ASSERT_EQ(replies.size(), 1U);
  ASSERT_EQ(replies[0].parts.size(), 2U);
  EXPECT_FALSE(replies[0].parts[0].empty());
  EXPECT_FALSE(replies[0].parts[1].empty());
  // Both parts are non-empty, and joined they are exactly the unsplit answer, so splitting cuts
  // the bytes without losing or adding any.
  EXPECT_EQ(Joined(replies[0]), kDefaultReadAnswer);
}

TEST(ModuleModelFaults, NoiseLeadsEachAnswerAndHoldsNoFrameStartUnlessAsked) {
  for (const bool split : {false, true}) {
    for (const Noise noise : {Noise::kPlain, Noise::kFalseStart}) {
      SCOPED_TRACE(std::string(noise == Noise::kPlain ? "plain" : "false start") +
                   (split ? ", split" : ""));
      // The second argument, 7, is passed to the model along with the defaults.
      ModuleModel model(kDefaultSettings, 7);
      model.SetFaults(Faults{.split = split, .noise = noise});
      for (int i = 0; i < 50; ++i) {
        const std::vector<Reply> replies = model.Feed(ReadBytes());
        ASSERT_EQ(replies.size(), 1U);
        const Bytes all = Joined(replies[0]);
        ASSERT_GT(all.size(), kDefaultReadAnswer.size());
        // The real answer always ends the joined bytes, so whatever comes before it is the noise
        // prefix.
        ASSERT_TRUE(std::equal(kDefaultReadAnswer.rbegin(), kDefaultReadAnswer.rend(), all.rbegin()));
        const Bytes prefix(all.begin(),
                           all.end() - static_cast<std::ptrdiff_t>(kDefaultReadAnswer.size()));

        const auto firstSync = std::find(prefix.begin(), prefix.end(), frames::kSync);
        if (noise == Noise::kPlain) {
          // Plain noise must hold no sync byte at all, so it cannot look like a frame start.
          EXPECT_EQ(firstSync, prefix.end());
          continue;
        }
        // One false frame start AF AF, with no sync byte before it and neither
        // sync byte nor LF after it.
        ASSERT_NE(firstSync, prefix.end());
        ASSERT_NE(firstSync + 1, prefix.end());
        EXPECT_EQ(*(firstSync + 1), frames::kSync);
        const Bytes after(firstSync + 2, prefix.end());
        // At least one byte follows the false start, so the false AF AF never sits right before
        // the real frame.
        EXPECT_FALSE(after.empty());
        EXPECT_EQ(std::count(after.begin(), after.end(), frames::kSync), 0);
        EXPECT_EQ(std::count(after.begin(), after.end(), frames::kLf), 0);
      }
    }
  }
}

}  // namespace
