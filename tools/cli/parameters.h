#pragma once
// The module's fields as the tool prints and takes them: plain output, JSON
// and profile values, and write's options. Which fields there are, their
// keys, options and labels, is the frames library's field table; what each
// code means comes from its code tables. The payload bytes are the one
// truth, so a code outside its table is kept as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "frames/fields.h"
#include "frames/frames.h"

namespace cli {

using Json = nlohmann::ordered_json;

// The frequency's second profile key, beside its field's "frequency_mhz".
inline constexpr std::string_view kFrequencyCodeKey = "frequency_code";

// The value in plain output: "9600 bit/s", "434.00 MHz", "11 (2048 chips)",
// "code 255 (not in the table)".
std::string PlainText(const frames::Field& field, const Payload& payload);

// The value in a profile: 9600, "none", 62.5, 434.0; {"code": 255} for a
// code outside its table. The frequency gives its MHz value.
Json JsonValue(const frames::Field& field, const Payload& payload);

// A write option's text as the payload bytes it sets; `payload` keeps
// everything else. Throws Failure(kInvalidValue) naming the option and the
// allowed values.
void SetFromOption(const frames::Field& field, std::string_view text, Payload& payload);

// A profile value (as JsonValue gives it) into the payload. Throws
// Failure(kInvalidValue) naming the key. The frequency is not set here.
void SetFromJson(const frames::Field& field, const Json& value, Payload& payload);

// A profile's whole number: a JSON number without fraction or exponent, 0 or
// more (-0 is zero); nullopt for anything else.
std::optional<std::uint64_t> WholeJsonNumber(const Json& value);

// MHz as the window would keep it: a number with at most two decimals, 0 to
// 990, not from 100 up to below 140. Throws Failure(kInvalidValue) naming `where`.
double CheckFrequency(double mhz, std::string_view where);

// "434.00 MHz".
std::string MhzText(double mhz);

}  // namespace cli
