#pragma once
// The eleven module parameters as the tool names, prints and takes them:
// their profile keys, their write options and their human units. What each
// code means comes from the frames library's code tables; the payload bytes
// are the one truth, so a code outside its table is kept as it is.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frames/code_tables.h"
#include "frames/frames.h"

namespace cli {

using Json = nlohmann::ordered_json;

enum class ParameterKind { kCoded, kFrequency, kNodeId, kNetId };

struct Parameter {
  std::string_view key;     // profile key; the frequency has a second one, "frequency_code"
  std::string_view label;   // in plain output
  std::string_view option;  // write's option
  ParameterKind kind;
  std::size_t offset;  // frame offset of its first byte
  std::size_t width;   // its bytes: 3 for the frequency code, 2 for the node id, else 1
  const codes::CodeTable* table = nullptr;  // kCoded only
  bool codeIsValue = false;                 // given and shown as the code itself (spreading factor)
  bool valueIsText = false;                 // a name in JSON ("none"), else a number
};

// In the order of a profile and of plain output.
const std::array<Parameter, 11>& Parameters();

// The parameter with this profile key or write option; null when none has it.
const Parameter* FindParameterByKey(std::string_view key);

// The parameter a frame offset (8 to 21) carries; null for other offsets.
const Parameter* ParameterAtOffset(std::size_t frameOffset);

inline constexpr std::string_view kFrequencyCodeKey = "frequency_code";

// The value in plain output: "9600 bit/s", "434.00 MHz", "11 (2048 chips)",
// "code 255 (not in the table)".
std::string PlainText(const Parameter& parameter, const Payload& payload);

// The value in a profile: 9600, "none", 62.5, 434.0; {"code": 255} for a
// code outside its table. The frequency gives its MHz value.
Json JsonValue(const Parameter& parameter, const Payload& payload);

// A write option's text as the payload bytes it sets; `payload` keeps
// everything else. Throws Failure(kInvalidValue) naming the option and the
// allowed values.
void SetFromOption(const Parameter& parameter, std::string_view text, Payload& payload);

// A profile value (as JsonValue gives it) into the payload. Throws
// Failure(kInvalidValue) naming the key. The frequency is not set here.
void SetFromJson(const Parameter& parameter, const Json& value, Payload& payload);

// A profile's whole number: a JSON number without fraction or exponent, 0 or
// more (-0 is zero); nullopt for anything else.
std::optional<std::uint64_t> WholeJsonNumber(const Json& value);

// MHz as the window would keep it: a number with at most two decimals, 0 to
// 990, not from 100 up to below 140. Throws Failure(kInvalidValue) naming `where`.
double CheckFrequency(double mhz, std::string_view where);

// The frequency code and its bytes in the payload.
void SetFrequencyCode(Payload& payload, std::uint32_t code);

// What write's option takes, for --help: "bandwidth in kHz: 62.5, 125, 250, 500".
std::string OptionHelp(const Parameter& parameter);

// "434.00 MHz".
std::string MhzText(double mhz);

}  // namespace cli
