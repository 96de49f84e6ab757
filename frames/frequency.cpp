#include "frames/frequency.h"

// Both conversions are defined by a fixed sequence of floating-point steps, some with a
// 64-bit significand, whose roundings decide the last step or hundredth. The
// steps are reproduced exactly in integer arithmetic (extended_arith.h) so
// that no compiler's `long double` or evaluation order can change a result.

#include <cmath>
#include <limits>

#include "frames/extended_arith.h"

namespace {

using frames::extended::Binary;
using frames::extended::Uint128;

// K: the double-extended value nearest to 1/d, d the double nearest to 61.035
// (the write conversion's step in Hz, per MHz a factor 10^6 applied next).
constexpr Binary kStepReciprocal = [] {
  const Binary step = frames::extended::Decompose(61.035);
  return frames::extended::ExtendedReciprocal(step.significand, step.exponent);
}();
// C: the double-extended value nearest to 10^-6.
constexpr Binary kMicro = frames::extended::ExtendedReciprocal(1000000, 0);

// Pinned, so a fault in the helpers cannot pass on a machine whose long
// double cannot check them (K = 0.016384041943147375373).
static_assert(kStepReciprocal.significand == 0x8637D38A4EBA31A2 && kStepReciprocal.exponent == -69);
static_assert(kMicro.significand == 0x8637BD05AF6C69B6 && kMicro.exponent == -83);

// 10^6 = 15625 × 2^6 and 61.03515625 = 15625 × 2^-8: both exact.
constexpr std::uint64_t k15625 = 15625;

// What the floating-point unit stores for a conversion to a 32-bit integer
// that has no answer (NaN, infinity, magnitude 2^31 or more): the "integer
// indefinite" 0x80000000. Keeping it means every out-of-range frequency goes
// out as the code bytes 00 00 00, exactly as the original conversion did,
// instead of being undefined behaviour in C++.
constexpr std::int32_t kIndefinite = std::numeric_limits<std::int32_t>::min();

// Below this magnitude the code is 0 (at most 0.016 of a step); above it the
// code exceeds 2^31 (2^18 MHz is 4.29e9 steps). Between the two every value
// and intermediate product is a normal double.
constexpr double kSmallestNonZero = 0x1p-20;
constexpr double kFirstOutOfRange = 0x1p18;

std::uint64_t TruncateToInteger(Binary value) {
  if (value.exponent >= 0) return std::numeric_limits<std::uint64_t>::max();  // >= 2^63
  if (value.exponent <= -64) return 0;
  return value.significand >> -value.exponent;
}

}  // namespace

std::int32_t MhzToFreqCode(double mhz) {
  if (std::isnan(mhz)) return kIndefinite;
  const double magnitude = std::fabs(mhz);
  if (magnitude < kSmallestNonZero) return 0;
  if (magnitude >= kFirstOutOfRange) return kIndefinite;  // infinity included

  // The steps are symmetric in sign (round to nearest, truncate toward zero),
  // so they run on the magnitude and the sign is put back at the end.
  const Binary in = frames::extended::Decompose(magnitude);
  // 1. p = mhz × K with a 64-bit significand, then rounded to a double.
  const Binary p = frames::extended::ExtendedProductToDouble(
      Uint128{in.significand} * kStepReciprocal.significand, in.exponent + kStepReciprocal.exponent);
  // 2. q = p × 1,000,000 with a 64-bit significand.
  const Binary q = frames::extended::RoundToBits(Uint128{p.significand} * k15625, p.exponent + 6,
                                                 frames::extended::kExtendedBits);
  // 3. Truncated toward zero to a signed 32-bit integer.
  const std::uint64_t steps = TruncateToInteger(q);
  if (steps >= (std::uint64_t{1} << 31)) return kIndefinite;  // also -2^31 itself
  const auto code = static_cast<std::int32_t>(steps);
  return std::signbit(mhz) ? -code : code;
}

double FreqCodeToMhz(std::uint32_t code) {
  if (code == 0) return 0.0;
  // 1-2. a = code × C with a 64-bit significand, then rounded to a double.
  const Binary a =
      frames::extended::ExtendedProductToDouble(Uint128{code} * kMicro.significand, kMicro.exponent);
  // 3. y = a × 61.03515625 with a 64-bit significand, then rounded to a double.
  const Binary y =
      frames::extended::ExtendedProductToDouble(Uint128{a.significand} * k15625, a.exponent - 8);
  // 4-5. Whole MHz i and hundredths h = trunc((y - i) × 100). The fraction has
  // at most 53 bits, so its product by 100 is exact with a 64-bit
  // significand and H = 100 i + h is simply floor(y × 100).
  const auto hundredths = static_cast<std::uint64_t>((Uint128{y.significand} * 100) >> -y.exponent);
  // 6. i + h × 0.01 rounded to a double is the double nearest to H / 100,
  // which a correctly rounded division gives directly (H < 2^26 is exact).
  return static_cast<double>(hundredths) / 100.0;
}
