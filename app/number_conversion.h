#pragma once
// Conversions from the number edits' doubles to the integer codes of a
// ModuleSettings record. The edits' clamps keep node and net ids in range;
// these stay defined for any double all the same.

#include <cstdint>
#include <limits>

// `value` truncated toward zero; NaN gives 0, values beyond the range of a
// 64-bit integer give its nearest end.
constexpr std::int64_t TruncateTowardZero(double value) {
  if (value != value) return 0;  // NaN
  if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// Bits 0 to 7 of `value` in two's complement: -1 gives 255, 256 gives 0.
constexpr std::uint8_t LowByte(std::int64_t value) {
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) & 0xFFu);
}

// Bits 8 to 15 of `value` in two's complement.
constexpr std::uint8_t SecondByte(std::int64_t value) {
  return static_cast<std::uint8_t>((static_cast<std::uint64_t>(value) >> 8) & 0xFFu);
}
