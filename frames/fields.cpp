/*
 * Implements the lookups and byte helpers declared in fields.h. Fields are found by profile key,
 * command-line option or frame offset through a linear search of kFields, with null when nothing
 * matches. The node id and the frequency code are moved between a payload or a record and their
 * big-endian bytes.
 */
#include "frames/fields.h"

namespace frames {

namespace {

// Fixed at compile time; FieldOf may dereference its search result because fields.h asserts there
// is exactly one frequency and one node id.
constexpr std::size_t kNodeIdAt = PayloadIndex(FieldOf(FieldKind::kNodeId).offset);
constexpr std::size_t kFreqCodeAt = PayloadIndex(FieldOf(FieldKind::kFrequency).offset);

}  // namespace

const Field* FindField(std::string_view keyOrOption) {
  const auto field = std::ranges::find_if(kFields, [keyOrOption](const Field& f) {
    return f.key == keyOrOption || f.option == keyOrOption;
  });
  return field == kFields.end() ? nullptr : &*field;
}

// Offset 15 gives RfBw and offset 11 the frequency, which spans 10 to 12; offsets below 8 or from
// 22 on match no field.
const Field* FieldAt(std::size_t frameOffset) {
  const auto field = std::ranges::find_if(kFields, [frameOffset](const Field& f) {
    return frameOffset >= f.offset && frameOffset < f.offset + f.width;
  });
  return field == kFields.end() ? nullptr : &*field;
}

Payload PayloadOf(std::span<const std::uint8_t> frameBytes) {
  Payload payload{};
  // The caller must pass at least kPayloadEnd (22) bytes; bytes 8 to 21 are copied.
  std::ranges::copy(frameBytes.subspan(kOffsetPayload, kPayloadLength), payload.begin());
  return payload;
}

std::uint8_t ByteOf(const Field& field, PayloadView payload) {
  return payload[PayloadIndex(field.offset)];
}
std::uint8_t& ByteOf(const Field& field, Payload& payload) {
  return payload[PayloadIndex(field.offset)];
}

std::uint16_t NodeIdOf(PayloadView payload) {
  // Bytes 12 34 give 0x1234, that is 4660.
  return static_cast<std::uint16_t>(payload[kNodeIdAt] << 8 | payload[kNodeIdAt + 1]);
}

std::uint16_t NodeIdOf(const ModuleSettings& settings) {
  return static_cast<std::uint16_t>(settings.CustID_H << 8 | settings.CustID_L);
}

void SetNodeId(Payload& payload, std::uint16_t id) {
  payload[kNodeIdAt] = static_cast<std::uint8_t>(id >> 8);
  payload[kNodeIdAt + 1] = static_cast<std::uint8_t>(id);
}

void SetNodeId(ModuleSettings& settings, std::uint16_t id) {
  settings.CustID_H = static_cast<std::uint8_t>(id >> 8);
  settings.CustID_L = static_cast<std::uint8_t>(id);
}

// Code 0x1A2B3C is written as 1A 2B 3C; the shifts and casts drop bits 24 to 31.
void SetFreqCode(Payload& payload, std::uint32_t code) {
  payload[kFreqCodeAt] = static_cast<std::uint8_t>(code >> 16);
  payload[kFreqCodeAt + 1] = static_cast<std::uint8_t>(code >> 8);
  payload[kFreqCodeAt + 2] = static_cast<std::uint8_t>(code);
}

std::optional<std::uint32_t> BitRateOf(std::uint8_t baudCode) {
  const std::optional<frames::CodeRow> row = frames::kMcuBaudRate.FindCode(baudCode);
  if (!row) return std::nullopt;
  return static_cast<std::uint32_t>(row->number);
}

}  // namespace frames

namespace frames {

// kTables holds the tables of coded fields only, so a field such as the net id or the frequency
// gives null.
const CodeTable* FindTable(std::string_view field) {
  const auto table = std::ranges::find(kTables, field, &CodeTable::Field);
  return table == kTables.end() ? nullptr : *table;
}

}  // namespace frames
