// The field table and its helpers: every payload byte belongs to one field,
// each field's bytes reach the record member it names and come back, the
// node id and the baud rate read as the module means them, and every value a
// program shows is one its option takes back.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "frames/field_text.h"
#include "frames/fields.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "tests/support/row_name.h"

namespace frames {

// A failing row names its field.
void PrintTo(const Field& field, std::ostream* out) { *out << field.name; }

}  // namespace frames

namespace {

using frames::Field;
using frames::FieldKind;

TEST(FieldTable, EveryPayloadOffsetBelongsToExactlyOneField) {
  std::vector<int> owners(frames::kPayloadLength, 0);
  for (const Field& field : frames::kFields) {
    for (std::size_t k = field.offset; k < field.offset + field.width; ++k) {
      ASSERT_LT(frames::PayloadIndex(k), owners.size()) << field.name;
      ++owners[frames::PayloadIndex(k)];
      EXPECT_EQ(frames::FieldAt(k), &field) << "offset " << k;
    }
  }
  EXPECT_EQ(owners, std::vector<int>(frames::kPayloadLength, 1));
  EXPECT_EQ(frames::FieldAt(frames::kOffsetLength), nullptr);
  EXPECT_EQ(frames::FieldAt(frames::kPayloadEnd), nullptr);
}

std::string FieldName(const testing::TestParamInfo<Field>& info) { return std::string(info.param.name); }

class EveryField : public testing::TestWithParam<Field> {};

INSTANTIATE_TEST_SUITE_P(FieldTable, EveryField, testing::ValuesIn(frames::kFields), FieldName);

// Marks each byte of the field alone and decodes: a one-byte field's byte
// must land in its own member and nowhere else, and every field's bytes must
// encode back to exactly the same payload.
TEST_P(EveryField, ItsBytesReachTheRecordAndComeBackAlone) {
  const Field& field = GetParam();
  Payload payload{};
  for (std::size_t i = 0; i < field.width; ++i) {
    payload[frames::PayloadIndex(field.offset + i)] = static_cast<std::uint8_t>(0x51 + i);
  }
  const ModuleSettings settings = DecodePayload(payload, 0);
  if (field.kind == FieldKind::kFrequency) {
    EXPECT_EQ(FreqCodeOf(payload), 0x515253U);
  } else {
    // The frequency code 51 52 53 reads as a MHz value that need not encode
    // back to it, so only the others make the round trip.
    EXPECT_EQ(EncodePayload(settings), payload);
  }
  for (const Field& other : frames::kFields) {
    if (other.width != 1) continue;
    const std::uint8_t expected = other.name == field.name ? 0x51 : 0;
    EXPECT_EQ(settings.*frames::ByteMember(other), expected) << other.name;
  }
  ASSERT_NE(frames::FindField(field.key), nullptr);
  EXPECT_EQ(frames::FindField(field.key)->name, field.name);
  EXPECT_EQ(frames::FindField(field.option), frames::FindField(field.key));
}

struct NodeIdCase {
  const char* name;
  std::uint16_t id;
  std::uint8_t high;
  std::uint8_t low;
};

class NodeId : public testing::TestWithParam<NodeIdCase> {};

INSTANTIATE_TEST_SUITE_P(Fields, NodeId,
                         testing::Values(NodeIdCase{"Zero", 0, 0x00, 0x00},
                                         NodeIdCase{"LowByteOnly", 0x00FF, 0x00, 0xFF},
                                         NodeIdCase{"HighByteOnly", 0x0100, 0x01, 0x00},
                                         NodeIdCase{"SyncBytes", 0xAFAF, 0xAF, 0xAF},
                                         NodeIdCase{"Highest", 0xFFFF, 0xFF, 0xFF}),
                         test_support::RowName<NodeIdCase>);

TEST_P(NodeId, IsHighByteFirstInThePayloadAndTheRecord) {
  const NodeIdCase& c = GetParam();
  Payload payload{};
  frames::SetNodeId(payload, c.id);
  EXPECT_EQ(payload[frames::PayloadIndex(frames::kOffsetCustIdHigh)], c.high);
  EXPECT_EQ(payload[frames::PayloadIndex(frames::kOffsetCustIdLow)], c.low);
  EXPECT_EQ(frames::NodeIdOf(payload), c.id);

  ModuleSettings settings{};
  frames::SetNodeId(settings, c.id);
  EXPECT_EQ(settings.CustID_H, c.high);
  EXPECT_EQ(settings.CustID_L, c.low);
  EXPECT_EQ(frames::NodeIdOf(settings), c.id);
  EXPECT_EQ(EncodePayload(settings), payload);
}

TEST(BitRateOf, GivesEveryBaudCodesRateAndNothingForOthers) {
  const std::pair<std::uint8_t, std::uint32_t> rates[] = {
      {frames::kBaud115200, 115200}, {frames::kBaud1200, 1200},   {frames::kBaud2400, 2400},
      {frames::kBaud4800, 4800},     {frames::kBaud9600, 9600},   {frames::kBaud19200, 19200},
      {frames::kBaud38400, 38400},   {frames::kBaud57600, 57600},
  };
  for (const auto& [code, rate] : rates) EXPECT_EQ(frames::BitRateOf(code), rate) << int{code};
  EXPECT_EQ(frames::BitRateOf(8), std::nullopt);
  EXPECT_EQ(frames::BitRateOf(255), std::nullopt);
}

TEST(PayloadOf, TakesThePayloadOutOfAFrameWithBytesAfterIt) {
  Payload payload{};
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(0xA0 + i);
  const Frame bytes = EncodeFrame(frames::kCommandRead, payload);
  EXPECT_EQ(frames::PayloadOf(bytes), payload);
}

// What the programs show for a code is what their options take for it: the
// table's numbers agree with its texts, and no two rows read alike.
std::vector<Field> CodedFields() {
  std::vector<Field> coded;
  for (const Field& field : frames::kFields) {
    if (field.kind == FieldKind::kCoded) coded.push_back(field);
  }
  return coded;
}

class EveryCodedField : public testing::TestWithParam<Field> {};

INSTANTIATE_TEST_SUITE_P(FieldText, EveryCodedField, testing::ValuesIn(CodedFields()), FieldName);

TEST_P(EveryCodedField, EachCodeItShowsIsTakenBackAsThatCode) {
  const Field& field = GetParam();
  for (const frames::CodeRow& row : field.table->Rows()) {
    SCOPED_TRACE(std::string(row.value));
    Payload payload{};
    frames::ByteOf(field, payload) = row.code;
    const std::string text = frames::ValueText(field, payload);
    Payload taken{};
    EXPECT_EQ(frames::SetFromText(field, text, taken), std::nullopt) << text;
    EXPECT_EQ(taken, payload) << text;
    if (field.form == frames::ValueForm::kNumber) {
      EXPECT_EQ(frames::PlainDecimal(row.value), row.number) << "the number column says " << row.number;
    }
  }
}

TEST(FieldText, NumbersAreTheirFieldsUnitsNotCodes) {
  const Field& bandwidth = *frames::FindField("--bw");
  Payload payload{};
  ASSERT_EQ(frames::SetFromText(bandwidth, "125", payload), std::nullopt);
  EXPECT_EQ(frames::ByteOf(bandwidth, payload), frames::kBandwidth125kHz);
  const std::optional<frames::TextRefusal> refusal = frames::SetFromText(bandwidth, "7", payload);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->reason, "is not allowed: give one of 62.5, 125, 250, 500");
  EXPECT_EQ(frames::ByteOf(bandwidth, payload), frames::kBandwidth125kHz) << "a refusal changes nothing";
}

// The page's WebAssembly build parses without std::from_chars for doubles:
// the parse that replaces it must give the very double from_chars gives.
TEST(FieldText, PlainDecimalIsTheNearestDouble) {
  const std::string_view texts[] = {
      "0", "00", "0.", ".5", "868.5", "868.50", "434.00", "0.01", "989.99", "99.995", "62.5",
      "9007199254740991", "9007199254740993", "12345678901234567", "0.1234567890123456789012",
      "0.00000000000000000000001", "1.00000000000000000000000000001", "123456789012345678901234567890",
      "0000000000000000000000000000433.1", "131071.29999999999",
  };
  for (const std::string_view text : texts) {
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    EXPECT_EQ(frames::PlainDecimal(text), expected) << text;
  }
}

}  // namespace
