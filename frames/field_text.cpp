/*
 * Converts between a field's text and its payload bytes, and builds the texts that describe
 * fields. SetFromText dispatches on the field's kind, range-checking frequency and ids and
 * matching coded fields to a table row; a refused text leaves the payload untouched. ValueText
 * reads the bytes back, and OptionHelp describes what each field takes.
 */
#include "frames/field_text.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "frames/frequency.h"
#include "frames/value_limits.h"
#include "frames/whole_number.h"

namespace frames {

namespace {

constexpr int kHighestMhz = static_cast<int>(frames::kFrequencyMaxMhz);
constexpr int kGapFromMhz = static_cast<int>(frames::kFrequencyGapFromMhz);
constexpr int kGapToMhz = static_cast<int>(frames::kFrequencyGapToMhz);

// Fifteen significant digits give back any decimal of up to fifteen digits
// as it was written (868.555, not 868.55499999999995).
std::string MhzRefusal(const char* format, double mhz) {
  // snprintf never writes past the 64 bytes; a longer text is cut short.
  char text[64];
  std::snprintf(text, sizeof text, format, mhz);
  return std::string(text) +
         ": frequencies are 0 to below 100 MHz and 140 to 990 MHz, with at most two decimals";
}

std::string WholeNumberWanted(std::uint32_t highest) {
  return "is not allowed: give a whole number from 0 to " + std::to_string(highest);
}

// The double nearest to a text of digits with at most one point. Not
// std::from_chars: the WebAssembly build's library has no floating-point
// overload. Digits that fit in 2^53, over a power of ten up to 10^22, are
// both exact doubles, so their one division is correctly rounded; any other
// text goes to strtod, given the point the C library's locale reads.
double DecimalValue(std::string_view text) {
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  constexpr std::uint64_t kExactBelow = std::uint64_t{1} << 53;
  constexpr std::size_t kExactPowers = 22;
  std::uint64_t digits = 0;
  // After zero trimming, "0434.500" is 4345 tenths; at most sixteen digits cannot overflow 64 bits
  // before the 2^53 check.
  bool exact = fraction.size() <= kExactPowers && whole.size() + fraction.size() <= 16;
  if (exact) {
    for (const char c : whole) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    for (const char c : fraction) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    exact = digits < kExactBelow;
  }
  if (exact) {
    double scale = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    // One division of two exact doubles rounds once: 868555 / 1000 gives the double nearest
    // 868.555.
    return static_cast<double>(digits) / scale;
  }
  std::string localised(text);
  // strtod reads the C locale's decimal point, which may not be '.', so the point is swapped for
  // it.
  if (point != std::string_view::npos) localised.replace(point, 1, std::localeconv()->decimal_point);
  return std::strtod(localised.c_str(), nullptr);
}

}  // namespace

std::optional<TextRefusal> SetFromText(const Field& field, std::string_view text, Payload& payload) {
  switch (field.kind) {
    case FieldKind::kFrequency: {
      const std::optional<double> mhz = PlainDecimal(text);
      if (!mhz) return TextRefusal{true, "is not a frequency in MHz"};
      // The first member is true where the text is no number, and false where a number parsed but
      // FrequencyRefusal refused it.
      if (std::optional<std::string> why = FrequencyRefusal(*mhz)) return TextRefusal{false, *why};
      SetFreqCode(payload, static_cast<std::uint32_t>(MhzToFreqCode(*mhz)));
      return std::nullopt;
    }
    case FieldKind::kNodeId:
    case FieldKind::kNetId: {
      const bool node = field.kind == FieldKind::kNodeId;
      const std::uint32_t highest = node ? frames::kNodeIdMax : frames::kNetIdMax;
      const std::optional<std::uint32_t> n = WholeNumber(text);
      // A text that is no whole number and one above the highest id get the same refusal.
      if (!n || *n > highest) return TextRefusal{true, WholeNumberWanted(highest)};
      if (node) {
        // The node id takes two bytes, so it goes through SetNodeId; the net id is the field's one
        // byte.
        SetNodeId(payload, static_cast<std::uint16_t>(*n));
      } else {
        ByteOf(field, payload) = static_cast<std::uint8_t>(*n);
      }
      return std::nullopt;
    }
    case FieldKind::kCoded:
      break;
  }
  std::optional<frames::CodeRow> row;
  // Name fields match value or list text; others parse a number, matched as the code itself in
  // code form or as the row's number, so "62.5" finds code 6.
  if (field.form == ValueForm::kName) {
    row = field.table->FindValue(text);
  } else if (const std::optional<double> number = PlainDecimal(text)) {
    row = RowForNumber(field, *number);
  }
  if (!row) return TextRefusal{true, "is not allowed: give one of " + AllowedValues(field)};
  ByteOf(field, payload) = row->code;
  return std::nullopt;
}

std::string AllowedValues(const Field& field) {
  std::string text;
  for (const frames::CodeRow& row : field.table->Rows()) {
    if (!text.empty()) text += ", ";
    text += field.form == ValueForm::kCode ? std::to_string(row.code) : std::string(row.value);
  }
  return text;
}

// In value form the bandwidth table reads "62.5 = code 6, 125 = code 7, ...".
std::string CodeTableText(const Field& field) {
  std::string text;
  for (const frames::CodeRow& row : field.table->Rows()) {
    if (!text.empty()) text += ", ";
    text += (field.form == ValueForm::kCode ? std::to_string(row.code) : std::string(row.value)) +
            " = code " + std::to_string(row.code);
  }
  return text;
}

std::optional<frames::CodeRow> RowForNumber(const Field& field, double number) {
  for (const frames::CodeRow& row : field.table->Rows()) {
    const double value = field.form == ValueForm::kCode ? row.code : row.number;
    // Exact comparison works because a table number and the same decimal parsed by DecimalValue
    // are the same nearest double; the first match wins.
    if (value == number) return row;
  }
  return std::nullopt;
}

// Only digits and one point pass, so signs, exponents and spaces are refused; "5." and ".5" pass
// as 5 and 0.5.
std::optional<double> PlainDecimal(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      std::count(text.begin(), text.end(), '.') > 1 || text == ".") {
    return std::nullopt;
  }
  return DecimalValue(text);
}

std::optional<std::string> FrequencyRefusal(double mhz) {
  // NaN and negatives are refused before FrequencyKept is asked.
  if (!std::isfinite(mhz) || mhz < 0 || !frames::FrequencyKept(mhz)) {
    return MhzRefusal("%.15g MHz is not allowed", mhz);
  }
  // Rounding to hundredths must leave the value as it was: 434.5 passes, 434.555 does not.
  if (std::round(mhz * 100) / 100 != mhz) return MhzRefusal("%.15g MHz has more than two decimals", mhz);
  return std::nullopt;
}

std::string ValueText(const Field& field, PayloadView payload) {
  switch (field.kind) {
    case FieldKind::kFrequency: {
      char text[32];
      // Shown with two decimals, as many as SetFromText accepts.
      std::snprintf(text, sizeof text, "%.2f", FreqCodeToMhz(FreqCodeOf(payload)));
      return text;
    }
    case FieldKind::kNodeId:
      return std::to_string(NodeIdOf(payload));
    case FieldKind::kNetId:
      return std::to_string(ByteOf(field, payload));
    case FieldKind::kCoded:
      break;
  }
  const std::uint8_t code = ByteOf(field, payload);
  const std::optional<frames::CodeRow> row = field.table->FindCode(code);
  // A byte missing from the table still shows, as its code, since the protocol carries any byte.
  if (!row) return "code " + std::to_string(code);
  return field.form == ValueForm::kCode ? std::to_string(code) : std::string(row->value);
}

std::string OptionHelp(const Field& field) {
  switch (field.kind) {
    case FieldKind::kFrequency:
      return "frequency in MHz, at most two decimals: 0 to below " + std::to_string(kGapFromMhz) +
             ", or " + std::to_string(kGapToMhz) + " to " + std::to_string(kHighestMhz);
    case FieldKind::kNodeId:
      return "node id: 0 to " + std::to_string(frames::kNodeIdMax);
    case FieldKind::kNetId:
      return "net id: 0 to " + std::to_string(frames::kNetIdMax);
    case FieldKind::kCoded:
      break;
  }
  const std::string unit(field.table->Unit());
  // A unit is named only for fields given in values with a unit, such as "in kHz".
  const bool inUnit = field.form != ValueForm::kCode && !unit.empty();
  return std::string(field.label) + (inUnit ? " in " + unit : std::string()) + ": " +
         AllowedValues(field);
}

}  // namespace frames
