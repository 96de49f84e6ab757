#pragma once
// The frequency conversions are defined by products carried out with a 64-bit
// significand (double-extended) and then rounded to a double. `long double` is
// that format on x86 only, so the steps are emulated here in integer
// arithmetic: every result is then the same on every compiler and processor.

#include <bit>
#include <cstdint>

#ifndef __SIZEOF_INT128__
#error "The frequency conversions need a 128-bit unsigned integer (unsigned __int128) to stay exact."
#endif

namespace frames::extended {

__extension__ using Uint128 = unsigned __int128;

inline constexpr int kExtendedBits = 64;  // significand of double-extended
inline constexpr int kDoubleBits = 53;    // significand of IEEE 754 double

// A non-negative binary floating-point value: significand × 2^exponent.
struct Binary {
  std::uint64_t significand;
  int exponent;
};

constexpr int BitWidth(std::uint64_t value) { return 64 - std::countl_zero(value); }

constexpr int BitWidth(Uint128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  return high != 0 ? 64 + BitWidth(high) : BitWidth(static_cast<std::uint64_t>(value));
}

// value × 2^exponent rounded to `bits` (at most 64) significant bits, to
// nearest with ties to even, as the floating-point unit rounds each result.
constexpr Binary RoundToBits(Uint128 value, int exponent, int bits) {
  const int width = BitWidth(value);
  if (width <= bits) return {static_cast<std::uint64_t>(value), exponent};
  const int dropped = width - bits;
  auto kept = static_cast<std::uint64_t>(value >> dropped);
  const Uint128 rest = value & ((Uint128{1} << dropped) - 1);
  const Uint128 half = Uint128{1} << (dropped - 1);
  if (rest > half || (rest == half && (kept & 1U) != 0)) ++kept;
  int newExponent = exponent + dropped;
  if (BitWidth(kept) > bits) {  // rounded up to the next power of two
    kept >>= 1;
    ++newExponent;
  }
  return {kept, newExponent};
}

// A product formed with a 64-bit significand and then stored as a double:
// two roundings, each to nearest with ties to even.
constexpr Binary ExtendedProductToDouble(Uint128 exactProduct, int exponent) {
  const Binary extendedValue = RoundToBits(exactProduct, exponent, kExtendedBits);
  return RoundToBits(extendedValue.significand, extendedValue.exponent, kDoubleBits);
}

// The double-extended value nearest to 1 / (divisor × 2^exponent).
constexpr Binary ExtendedReciprocal(std::uint64_t divisor, int exponent) {
  // 2^126 / divisor keeps at least 62 bits for any 64-bit divisor; one more
  // bit below it records whether anything was left over, so a tie is seen
  // only where the quotient is exact.
  constexpr Uint128 kNumerator = Uint128{1} << 126;
  const Uint128 quotient = kNumerator / divisor;
  const bool inexact = kNumerator % divisor != 0;
  return RoundToBits((quotient << 1) | (inexact ? 1U : 0U), -exponent - 127, kExtendedBits);
}

// A finite positive double as significand × 2^exponent (exact).
constexpr Binary Decompose(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FFU);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return {fraction, -1074};  // subnormal
  return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

}  // namespace frames::extended
