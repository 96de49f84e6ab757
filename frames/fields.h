#pragma once
// The module record described once: every field of the payload with where it
// lies, what it holds, the code table that names its codes and the names the
// programs give it. The payload codec, the code tables in the record's order
// (frames::kTables), the command-line tool's options, profile keys and output
// and the emulator's options are built from kFields; the window's lists are
// checked against it. A new field is a row here, with its offset in
// frame_layout.h and, when coded, its table in code_tables.h.
//
// The typed helpers below are the one place that knows how a field sits in
// a payload: the node id's two bytes, the frequency code's three, a frame's
// payload. Stateless; safe on any thread.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "frames/ModuleSettings.h"
#include "frames/code_tables.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"

namespace frames {

enum class FieldKind {
  kCoded,      // one byte, a code of the field's table
  kFrequency,  // RfFrequency as its 24-bit code (MhzToFreqCode), big-endian
  kNodeId,     // 16 bits, big-endian: CustID_H, CustID_L
  kNetId,      // one byte, 0 to 255
};

// How a coded field's value is given and shown by the programs.
enum class ValueForm {
  kNumber,  // its row's number, in the table's unit: 9600, 62.5
  kName,    // its row's value: "none", "central"
  kCode,    // the code itself: the spreading factor, 7 to 12
};

struct Field {
  std::string_view name;  // as ModuleSettings names it; the node id spans CustID_H and CustID_L
  FieldKind kind;
  std::size_t offset;                        // frame offset of its first byte
  std::size_t width = 1;                     // bytes: 3 for the frequency code, 2 for the node id
  const frames::CodeTable* table = nullptr;  // kCoded only
  ValueForm form = ValueForm::kNumber;       // kCoded only
  // The record's byte for a one-byte field without a table (the net id); a
  // coded field's is its table's.
  std::uint8_t ModuleSettings::*member = nullptr;
  std::string_view key;     // in a profile and in JSON output: "module_baud"
  std::string_view option;  // on the command line: "--module-baud"
  std::string_view label;   // in plain output: "module baud rate"
};

// In the record's order, which is that of a profile and of plain output.
inline constexpr auto kFields = std::to_array<Field>({
    {.name = "McuBaudRate",
     .kind = FieldKind::kCoded,
     .offset = kOffsetMcuBaudRate,
     .table = &frames::kMcuBaudRate,
     .key = "module_baud",
     .option = "--module-baud",
     .label = "module baud rate"},
    {.name = "McuParity",
     .kind = FieldKind::kCoded,
     .offset = kOffsetMcuParity,
     .table = &frames::kMcuParity,
     .form = ValueForm::kName,
     .key = "module_parity",
     .option = "--module-parity",
     .label = "module parity"},
    {.name = "RfFrequency",
     .kind = FieldKind::kFrequency,
     .offset = kOffsetFreqCodeHigh,
     .width = 3,
     .key = "frequency_mhz",
     .option = "--freq",
     .label = "frequency"},
    {.name = "RfFactor",
     .kind = FieldKind::kCoded,
     .offset = kOffsetRfFactor,
     .table = &frames::kRfFactor,
     .form = ValueForm::kCode,
     .key = "spreading_factor",
     .option = "--sf",
     .label = "spreading factor"},
    {.name = "RfMode",
     .kind = FieldKind::kCoded,
     .offset = kOffsetRfMode,
     .table = &frames::kRfMode,
     .form = ValueForm::kName,
     .key = "mode",
     .option = "--mode",
     .label = "mode"},
    {.name = "RfBw",
     .kind = FieldKind::kCoded,
     .offset = kOffsetRfBw,
     .table = &frames::kRfBw,
     .key = "bandwidth_khz",
     .option = "--bw",
     .label = "bandwidth"},
    {.name = "CustID",
     .kind = FieldKind::kNodeId,
     .offset = kOffsetCustIdHigh,
     .width = 2,
     .key = "node_id",
     .option = "--node",
     .label = "node id"},
    {.name = "NetID",
     .kind = FieldKind::kNetId,
     .offset = kOffsetNetId,
     .member = &ModuleSettings::NetID,
     .key = "net_id",
     .option = "--net",
     .label = "net id"},
    {.name = "Power",
     .kind = FieldKind::kCoded,
     .offset = kOffsetPower,
     .table = &frames::kPower,
     .key = "power",
     .option = "--power",
     .label = "power"},
    {.name = "SleepTime",
     .kind = FieldKind::kCoded,
     .offset = kOffsetSleepTime,
     .table = &frames::kSleepTime,
     .key = "sleep_s",
     .option = "--sleep",
     .label = "sleep time"},
    {.name = "BreathTime",
     .kind = FieldKind::kCoded,
     .offset = kOffsetBreathTime,
     .table = &frames::kBreathTime,
     .key = "breath_ms",
     .option = "--breath",
     .label = "breath time"},
});

inline constexpr std::size_t kFieldCount = kFields.size();

constexpr std::size_t FieldsOfKind(FieldKind kind) {
  return static_cast<std::size_t>(std::ranges::count(kFields, kind, &Field::kind));
}

// The record's byte of a one-byte field (coded, or the net id). The fields
// of several bytes, the frequency and the node id, have their own helpers.
constexpr std::uint8_t ModuleSettings::*ByteMember(const Field& field) {
  return field.table != nullptr ? field.table->Member() : field.member;
}

// The field of a kind there is one of (the frequency, the node id).
constexpr const Field& FieldOf(FieldKind kind) {
  return *std::ranges::find(kFields, kind, &Field::kind);
}

// What the rest of the system relies on, checked where the table is.
constexpr bool TilesThePayload() {
  std::size_t next = kOffsetPayload;
  for (const Field& f : kFields) {
    if (f.offset != next) return false;
    next += f.width;
  }
  return next == kPayloadEnd;
}
static_assert(TilesThePayload(), "the fields cover every payload byte once, in frame order");

constexpr bool ShapeFitsKind(const Field& f) {
  switch (f.kind) {
    case FieldKind::kCoded:
      // A coded field without a table fails here already: reading through a
      // null pointer is no constant expression. (Its address is not compared
      // with null: under UBSan GCC no longer takes that comparison as constant.)
      return f.width == 1 && f.table->Field() == f.name && f.member == nullptr;
    case FieldKind::kFrequency:
      return f.width == 3 && f.table == nullptr && f.member == nullptr;
    case FieldKind::kNodeId:
      return f.width == 2 && f.table == nullptr && f.member == nullptr;
    case FieldKind::kNetId:
      return f.width == 1 && f.table == nullptr && f.member != nullptr;
  }
  return false;
}
static_assert(std::ranges::all_of(kFields, ShapeFitsKind), "each field is shaped as its kind says");
static_assert(FieldsOfKind(FieldKind::kFrequency) == 1 && FieldsOfKind(FieldKind::kNodeId) == 1,
              "the record has one frequency and one node id");

constexpr bool NamesAreUnique() {
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    for (std::size_t j = i + 1; j < kFieldCount; ++j) {
      const Field& a = kFields[i];
      const Field& b = kFields[j];
      if (a.name == b.name || a.key == b.key || a.option == b.option || a.label == b.label) return false;
    }
  }
  return true;
}
static_assert(NamesAreUnique(), "no two fields share a name, key, option or label");

// The field a profile key or command-line option names; null when none.
const Field* FindField(std::string_view keyOrOption);

// The field whose bytes include frame offset `frameOffset`; null outside the payload.
const Field* FieldAt(std::size_t frameOffset);

// The payload of a frame or response buffer holding at least kPayloadEnd bytes.
Payload PayloadOf(std::span<const std::uint8_t> frameBytes);

// A one-byte field's byte in a payload.
std::uint8_t ByteOf(const Field& field, PayloadView payload);
std::uint8_t& ByteOf(const Field& field, Payload& payload);

// The node id, from its two bytes (high first).
std::uint16_t NodeIdOf(PayloadView payload);
std::uint16_t NodeIdOf(const ModuleSettings& settings);
void SetNodeId(Payload& payload, std::uint16_t id);
void SetNodeId(ModuleSettings& settings, std::uint16_t id);

// Sets the frequency code's three bytes to bits 0 to 23 of `code`.
void SetFreqCode(Payload& payload, std::uint32_t code);

// The bit rate of a McuBaudRate code: 9600 for code 4; nullopt for a code the table lacks.
std::optional<std::uint32_t> BitRateOf(std::uint8_t baudCode);

}  // namespace frames

namespace frames {

// Every code table, in the record's field order.
inline constexpr auto kTables = [] {
  std::array<const CodeTable*, frames::FieldsOfKind(frames::FieldKind::kCoded)> tables{};
  std::size_t next = 0;
  for (const frames::Field& f : frames::kFields) {
    if (f.kind == frames::FieldKind::kCoded) tables[next++] = f.table;
  }
  return tables;
}();

// The table of the field named `field` ("RfBw"); null when the field has none.
const CodeTable* FindTable(std::string_view field);

}  // namespace frames
