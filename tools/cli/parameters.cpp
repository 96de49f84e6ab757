#include "tools/cli/parameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frames/frame_layout.h"
#include "frames/frequency.h"
#include "frames/value_limits.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/shown_text.h"
#include "tools/cli/whole_number.h"

namespace cli {

namespace {

using codes::CodeRow;
using codes::CodeTable;

constexpr std::uint32_t kHighestNodeId = limits::kNodeIdMax;
constexpr std::uint32_t kHighestNetId = limits::kNetIdMax;
constexpr std::uint32_t kHighestCode = 255;
constexpr int kHighestMhz = static_cast<int>(limits::kFrequencyMaxMhz);
constexpr int kGapFromMhz = static_cast<int>(limits::kFrequencyGapFromMhz);
constexpr int kGapToMhz = static_cast<int>(limits::kFrequencyGapToMhz);

std::size_t Index(std::size_t frameOffset) { return frameOffset - frame::kOffsetPayload; }

std::uint8_t& CodeIn(const Parameter& p, Payload& payload) { return payload[Index(p.offset)]; }
std::uint8_t CodeIn(const Parameter& p, const Payload& payload) { return payload[Index(p.offset)]; }

std::uint32_t NodeId(const Payload& payload) {
  return std::uint32_t{payload[Index(frame::kOffsetCustIdHigh)]} << 8 |
         payload[Index(frame::kOffsetCustIdLow)];
}

// A table value as a number: "62.5" -> 62.5.
double NumberOf(std::string_view value) {
  double number = 0;
  std::from_chars(value.data(), value.data() + value.size(), number);
  return number;
}

Json NumberJson(std::string_view value) {
  if (value.find('.') != std::string_view::npos) return NumberOf(value);
  return static_cast<std::uint32_t>(NumberOf(value));
}

// What may be given: "62.5, 125, 250, 500".
std::string AllowedValues(const Parameter& p) {
  std::string text;
  for (const CodeRow& row : p.table->Rows()) {
    if (!text.empty()) text += ", ";
    text += p.codeIsValue ? std::to_string(row.code) : std::string(row.value);
  }
  return text;
}

std::optional<CodeRow> RowForNumber(const Parameter& p, double number) {
  for (const CodeRow& row : p.table->Rows()) {
    const double value = p.codeIsValue ? row.code : NumberOf(row.value);
    if (value == number) return row;
  }
  return std::nullopt;
}

// A decimal number in plain notation ("434", "868.5"): no sign, exponent,
// hex or spaces, so nothing odd is read as a frequency.
std::optional<double> PlainDecimal(std::string_view text) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      std::count(text.begin(), text.end(), '.') > 1 || text == ".") {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

[[noreturn]] void Refuse(std::string_view where, const std::string& what) {
  throw Failure(ExitStatus::kInvalidValue, std::string(where) + ": " + what);
}

void SetNodeId(Payload& payload, std::uint32_t id) {
  payload[Index(frame::kOffsetCustIdHigh)] = static_cast<std::uint8_t>(id >> 8);
  payload[Index(frame::kOffsetCustIdLow)] = static_cast<std::uint8_t>(id);
}

}  // namespace

const std::array<Parameter, 11>& Parameters() {
  using K = ParameterKind;
  using namespace frame;
  static const std::array<Parameter, 11> parameters = {{
      {"module_baud", "module baud rate", "--module-baud", K::kCoded, kOffsetMcuBaudRate, 1,
       &codes::kMcuBaudRate},
      {"module_parity", "module parity", "--module-parity", K::kCoded, kOffsetMcuParity, 1,
       &codes::kMcuParity, false, true},
      {"frequency_mhz", "frequency", "--freq", K::kFrequency, kOffsetFreqCodeHigh, 3},
      {"spreading_factor", "spreading factor", "--sf", K::kCoded, kOffsetRfFactor, 1, &codes::kRfFactor,
       true},
      {"mode", "mode", "--mode", K::kCoded, kOffsetRfMode, 1, &codes::kRfMode, false, true},
      {"bandwidth_khz", "bandwidth", "--bw", K::kCoded, kOffsetRfBw, 1, &codes::kRfBw},
      {"node_id", "node id", "--node", K::kNodeId, kOffsetCustIdHigh, 2},
      {"net_id", "net id", "--net", K::kNetId, kOffsetNetId, 1},
      {"power", "power", "--power", K::kCoded, kOffsetPower, 1, &codes::kPower},
      {"sleep_s", "sleep time", "--sleep", K::kCoded, kOffsetSleepTime, 1, &codes::kSleepTime},
      {"breath_ms", "breath time", "--breath", K::kCoded, kOffsetBreathTime, 1, &codes::kBreathTime},
  }};
  return parameters;
}

const Parameter* FindParameterByKey(std::string_view key) {
  for (const Parameter& p : Parameters()) {
    if (p.key == key || p.option == key) return &p;
  }
  return nullptr;
}

const Parameter* ParameterAtOffset(std::size_t frameOffset) {
  for (const Parameter& p : Parameters()) {
    if (frameOffset >= p.offset && frameOffset < p.offset + p.width) return &p;
  }
  return nullptr;
}

std::string OptionHelp(const Parameter& p) {
  switch (p.kind) {
    case ParameterKind::kFrequency:
      return "frequency in MHz, at most two decimals: 0 to below " + std::to_string(kGapFromMhz) +
             ", or " + std::to_string(kGapToMhz) + " to " + std::to_string(kHighestMhz);
    case ParameterKind::kNodeId:
      return "node id: 0 to " + std::to_string(kHighestNodeId);
    case ParameterKind::kNetId:
      return "net id: 0 to " + std::to_string(kHighestNetId);
    case ParameterKind::kCoded:
      break;
  }
  const std::string unit(p.table->Unit());
  const bool inUnit = !p.codeIsValue && !unit.empty();
  return std::string(p.label) + (inUnit ? " in " + unit : std::string()) + ": " + AllowedValues(p);
}

std::string MhzText(double mhz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MHz", mhz);
  return text;
}

std::string PlainText(const Parameter& p, const Payload& payload) {
  switch (p.kind) {
    case ParameterKind::kFrequency: {
      const std::uint32_t code = FreqCodeOf(payload);
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%06X", code);
      return MhzText(FreqCodeToMhz(code)) + " (code " + std::to_string(code) + ", " + hex + ")";
    }
    case ParameterKind::kNodeId:
      return std::to_string(NodeId(payload));
    case ParameterKind::kNetId:
      return std::to_string(payload[Index(frame::kOffsetNetId)]);
    case ParameterKind::kCoded:
      break;
  }
  const std::uint8_t code = CodeIn(p, payload);
  const std::optional<CodeRow> row = p.table->FindCode(code);
  if (!row) return "code " + std::to_string(code) + " (not in the table)";
  const std::string unit(p.table->Unit());
  if (p.codeIsValue) return std::to_string(code) + " (" + std::string(row->value) + " " + unit + ")";
  return unit.empty() ? std::string(row->value) : std::string(row->value) + " " + unit;
}

Json JsonValue(const Parameter& p, const Payload& payload) {
  switch (p.kind) {
    case ParameterKind::kFrequency:
      return FreqCodeToMhz(FreqCodeOf(payload));
    case ParameterKind::kNodeId:
      return NodeId(payload);
    case ParameterKind::kNetId:
      return payload[Index(frame::kOffsetNetId)];
    case ParameterKind::kCoded:
      break;
  }
  const std::uint8_t code = CodeIn(p, payload);
  const std::optional<CodeRow> row = p.table->FindCode(code);
  if (!row) return Json{{"code", code}};
  if (p.codeIsValue) return code;
  if (p.valueIsText) return std::string(row->value);
  return NumberJson(row->value);
}

void SetFromOption(const Parameter& p, std::string_view text, Payload& payload) {
  switch (p.kind) {
    case ParameterKind::kFrequency: {
      const std::optional<double> mhz = PlainDecimal(text);
      if (!mhz) Refuse(p.option, Quoted(text) + " is not a frequency in MHz");
      SetFrequencyCode(payload,
                       static_cast<std::uint32_t>(MhzToFreqCode(CheckFrequency(*mhz, p.option))));
      return;
    }
    case ParameterKind::kNodeId:
    case ParameterKind::kNetId: {
      const std::uint32_t highest = p.kind == ParameterKind::kNodeId ? kHighestNodeId : kHighestNetId;
      const std::optional<std::uint32_t> n = WholeNumber(text);
      if (!n || *n > highest) {
        Refuse(p.option, Quoted(text) + " is not allowed: give a whole number from 0 to " +
                             std::to_string(highest));
      }
      if (p.kind == ParameterKind::kNodeId) {
        SetNodeId(payload, *n);
      } else {
        payload[Index(frame::kOffsetNetId)] = static_cast<std::uint8_t>(*n);
      }
      return;
    }
    case ParameterKind::kCoded:
      break;
  }
  std::optional<CodeRow> row;
  if (p.valueIsText) {
    row = p.table->FindValue(text);
  } else if (const std::optional<double> number = PlainDecimal(text)) {
    row = RowForNumber(p, *number);
  }
  if (!row) {
    Refuse(p.option, Quoted(text) + " is not allowed: give one of " + AllowedValues(p));
  }
  CodeIn(p, payload) = row->code;
}

void SetFromJson(const Parameter& p, const Json& value, Payload& payload) {
  const std::string key = Quoted(p.key);
  switch (p.kind) {
    case ParameterKind::kFrequency:
      return;
    case ParameterKind::kNodeId:
    case ParameterKind::kNetId: {
      const std::uint32_t highest = p.kind == ParameterKind::kNodeId ? kHighestNodeId : kHighestNetId;
      const std::optional<std::uint64_t> whole = WholeJsonNumber(value);
      if (!whole || *whole > highest) {
        Refuse(key, ShownJson(value) + " is not allowed: give a whole number from 0 to " +
                        std::to_string(highest));
      }
      const auto n = static_cast<std::uint32_t>(*whole);
      if (p.kind == ParameterKind::kNodeId) {
        SetNodeId(payload, n);
      } else {
        payload[Index(frame::kOffsetNetId)] = static_cast<std::uint8_t>(n);
      }
      return;
    }
    case ParameterKind::kCoded:
      break;
  }
  // {"code": N} keeps a code that is not in the table.
  if (value.is_object()) {
    const std::optional<std::uint64_t> code =
        value.size() == 1 && value.contains("code") ? WholeJsonNumber(value.at("code")) : std::nullopt;
    if (!code || *code > kHighestCode) {
      Refuse(key, ShownJson(value) + " is not allowed: an object must be {\"code\": N}, N from 0 to 255");
    }
    CodeIn(p, payload) = static_cast<std::uint8_t>(*code);
    return;
  }
  std::optional<CodeRow> row;
  if (p.valueIsText && value.is_string()) {
    row = p.table->FindValue(value.get<std::string>());
  } else if (!p.valueIsText && value.is_number()) {
    row = RowForNumber(p, value.get<double>());
  }
  if (!row) {
    Refuse(key,
           ShownJson(value) + " is not allowed: give one of " + AllowedValues(p) + ", or {\"code\": N}");
  }
  CodeIn(p, payload) = row->code;
}

double CheckFrequency(double mhz, std::string_view where) {
  const std::string allowed =
      ": the window keeps 0 to below 100 MHz and 140 to 990 MHz, with at most two decimals";
  if (!std::isfinite(mhz) || mhz < 0 || !limits::FrequencyKept(mhz)) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g MHz is not allowed", mhz);
    Refuse(where, text + allowed);
  }
  if (std::round(mhz * 100) / 100 != mhz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g MHz has more than two decimals", mhz);
    Refuse(where, text + allowed);
  }
  return mhz;
}

std::optional<std::uint64_t> WholeJsonNumber(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // JSON reads -0 as a signed zero; it is the number zero all the same.
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

void SetFrequencyCode(Payload& payload, std::uint32_t code) {
  payload[Index(frame::kOffsetFreqCodeHigh)] = static_cast<std::uint8_t>(code >> 16);
  payload[Index(frame::kOffsetFreqCodeMid)] = static_cast<std::uint8_t>(code >> 8);
  payload[Index(frame::kOffsetFreqCodeLow)] = static_cast<std::uint8_t>(code);
}

}  // namespace cli
