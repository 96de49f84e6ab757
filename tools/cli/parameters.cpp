/*
 * Converts each payload field between its byte form and the text and JSON the tool shows and
 * accepts: PlainText and JsonValue read a field, while SetFromOption and SetFromJson check a value
 * and then write it. Coded fields go through the field's table; the frequency, node ID and net ID
 * are read directly. Every refusal throws Failure(kInvalidValue) as "where: what", where "where"
 * is the option or the quoted key.
 */
#include "tools/cli/parameters.h"

#include <cmath>
#include <cstdio>

#include "frames/field_text.h"
#include "frames/frequency.h"
#include "frames/value_limits.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/shown_text.h"

namespace cli {

namespace {

using frames::CodeRow;
using frames::Field;
using frames::FieldKind;
using frames::ValueForm;

constexpr std::uint32_t kHighestCode = 255;

Json NumberJson(double number) {
  // Whole numbers become JSON integers, so a table number of 125.0 prints as 125; a number with a
  // fraction stays a double.
  if (number != std::floor(number)) return number;
  return static_cast<std::uint32_t>(number);
}

[[noreturn]] void Refuse(std::string_view where, const std::string& what) {
  throw Failure(ExitStatus::kInvalidValue, std::string(where) + ": " + what);
}

// " is a string where a number belongs": why a profile value of the wrong
// JSON type is no value of its field; "" when its type is the one wanted.
std::string WrongType(const Json& value, bool numberWanted) {
  // Empty when the value's type fits, that is, a number where a number is wanted or a string where
  // a name is; a number given for a name field yields " is a number where a name belongs".
  if (value.is_number() == numberWanted && (numberWanted || value.is_string())) return "";
  const std::string what = value.is_string()   ? "a string"
                           : value.is_number() ? "a number"
                           : value.is_boolean() ? "a boolean"
                           : value.is_array()   ? "an array"
                                                : "empty (null)";
  return " is " + what + " where " + (numberWanted ? "a number" : "a name") + " belongs";
}

}  // namespace

std::string MhzText(double mhz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MHz", mhz);
  return text;
}

std::string PlainText(const Field& field, const Payload& payload) {
  switch (field.kind) {
    case FieldKind::kFrequency: {
      const std::uint32_t code = FreqCodeOf(payload);
      char hex[16];
      // Six hex digits, zero-padded: code 255 shows as 0x0000FF.
      std::snprintf(hex, sizeof hex, "0x%06X", code);
      return MhzText(FreqCodeToMhz(code)) + " (code " + std::to_string(code) + ", " + hex + ")";
    }
    case FieldKind::kNodeId:
      return std::to_string(frames::NodeIdOf(payload));
    case FieldKind::kNetId:
      return std::to_string(frames::ByteOf(field, payload));
    case FieldKind::kCoded:
      // Coded fields fall through to the table lookup below.
      break;
  }
  const std::uint8_t code = frames::ByteOf(field, payload);
  const std::optional<CodeRow> row = field.table->FindCode(code);
  // A byte the table lacks is still shown, by its code.
  if (!row) return "code " + std::to_string(code) + " (not in the table)";
  const std::string unit(field.table->Unit());
  // The code form puts the raw code first, with the table value and unit in parentheses.
  if (field.form == ValueForm::kCode)
    return std::to_string(code) + " (" + std::string(row->value) + " " + unit + ")";
  return unit.empty() ? std::string(row->value) : std::string(row->value) + " " + unit;
}

Json JsonValue(const Field& field, const Payload& payload) {
  switch (field.kind) {
    case FieldKind::kFrequency:
      return FreqCodeToMhz(FreqCodeOf(payload));
    case FieldKind::kNodeId:
      return frames::NodeIdOf(payload);
    case FieldKind::kNetId:
      return frames::ByteOf(field, payload);
    case FieldKind::kCoded:
      break;
  }
  const std::uint8_t code = frames::ByteOf(field, payload);
  const std::optional<CodeRow> row = field.table->FindCode(code);
  // A code the table lacks becomes {"code": N}, the one object SetFromJson accepts back, so the
  // code survives a round trip.
  if (!row) return Json{{"code", code}};
  switch (field.form) {
    case ValueForm::kCode:
      return code;
    case ValueForm::kName:
      return std::string(row->value);
    case ValueForm::kNumber:
      break;
  }
  return NumberJson(row->number);
}

void SetFromOption(const Field& field, std::string_view text, Payload& payload) {
  if (const std::optional<frames::TextRefusal> refusal = frames::SetFromText(field, text, payload)) {
    // The given text is quoted ahead of the reason only when the refusal names it.
    Refuse(field.option, refusal->namesText ? Quoted(text) + " " + refusal->reason : refusal->reason);
  }
}

void SetFromJson(const Field& field, const Json& value, Payload& payload) {
  const std::string key = Quoted(field.key);
  switch (field.kind) {
    case FieldKind::kFrequency:
      // The frequency field is left unchanged here.
      return;
    case FieldKind::kNodeId:
    case FieldKind::kNetId: {
      const bool node = field.kind == FieldKind::kNodeId;
      const std::uint32_t highest = node ? frames::kNodeIdMax : frames::kNetIdMax;
      const std::optional<std::uint64_t> whole = WholeJsonNumber(value);
      // WholeJsonNumber has already refused fractions, negatives and non-numbers; this check adds
      // the field's upper limit.
      if (!whole || *whole > highest) {
        const std::string wrongType = WrongType(value, true);
        Refuse(key, ShownJson(value) + (wrongType.empty() ? " is not allowed" : wrongType) +
                        ": give a whole number from 0 to " + std::to_string(highest));
      }
      if (node) {
        frames::SetNodeId(payload, static_cast<std::uint16_t>(*whole));
      } else {
        frames::ByteOf(field, payload) = static_cast<std::uint8_t>(*whole);
      }
      return;
    }
    case FieldKind::kCoded:
      break;
  }
  // {"code": N} keeps a code that is not in the table.
  if (value.is_object()) {
    const std::optional<std::uint64_t> code =
        value.size() == 1 && value.contains("code") ? WholeJsonNumber(value.at("code")) : std::nullopt;
    if (!code || *code > kHighestCode) {
      Refuse(key, ShownJson(value) + " is not allowed: an object must be {\"code\": N}, N from 0 to 255");
    }
    frames::ByteOf(field, payload) = static_cast<std::uint8_t>(*code);
    return;
  }
  const bool names = field.form == ValueForm::kName;
  std::optional<CodeRow> row;
  // Name fields take only strings and other coded fields only numbers; a value of the wrong type
  // leaves row empty and is refused with WrongType's reason.
  if (names && value.is_string()) {
    row = field.table->FindValue(value.get<std::string>());
  } else if (!names && value.is_number()) {
    row = frames::RowForNumber(field, value.get<double>());
  }
  if (!row) {
    const std::string wrongType = WrongType(value, !names);
    Refuse(key, ShownJson(value) + (wrongType.empty() ? " is not allowed" : wrongType) + ": give one of " +
                    frames::AllowedValues(field) + ", or {\"code\": N}");
  }
  frames::ByteOf(field, payload) = row->code;
}

double CheckFrequency(double mhz, std::string_view where) {
  if (const std::optional<std::string> refusal = frames::FrequencyRefusal(mhz)) Refuse(where, *refusal);
  return mhz;
}

std::optional<std::uint64_t> WholeJsonNumber(const Json& value) {
  // Floats are refused even when whole: 5.0 parses as a float and gives nullopt, while 5 gives 5.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // JSON reads -0 as a signed zero; it is the number zero all the same.
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

}  // namespace cli
