// The two frequency conversions, checked exhaustively where the input space
// allows it: every 24-bit code, every two-decimal frequency up to 1024 MHz,
// and millions of arbitrary doubles.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "frames/extended_arith.h"
#include "frames/frames.h"
#include "frames/frequency.h"

namespace {

constexpr std::uint32_t kCodeCount = std::uint32_t{1} << 24;
constexpr std::int32_t kIndefinite = std::numeric_limits<std::int32_t>::min();
constexpr int kMaxReportedFailures = 10;

// The double nearest to hundredths / 100 (IEEE division is correctly rounded).
double Hundredths(std::uint64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

// The conversions written as plain floating-point steps in long double. They
// are a second, independent statement of the results only where long double
// has a 64-bit significand (x86); elsewhere the tests using them are skipped.
constexpr bool kLongDoubleIsExtended = std::numeric_limits<long double>::digits == 64;

namespace in_long_double {

const long double K = 1.0L / static_cast<long double>(61.035);
const long double C = 1.0e-6L;
const long double D = 0.01L;

std::int32_t MhzToFreqCode(double mhz) {
  const auto p = static_cast<double>(mhz * K);
  const long double q = std::trunc(p * 1000000.0L);
  if (std::isnan(q) || q < -2147483648.0L || q > 2147483647.0L) return kIndefinite;
  return static_cast<std::int32_t>(q);
}

double FreqCodeToMhz(std::uint32_t code) {
  const auto x = static_cast<double>(code);
  const auto a = static_cast<double>(x * C);
  const auto y = static_cast<double>(a * 61.03515625L);
  const double i = std::trunc(y);
  const long double h = std::trunc((y - i) * 100.0L);
  return static_cast<double>(i + h * D);
}

}  // namespace in_long_double

bool SameDouble(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// ---------------------------------------------------------------- emulation

TEST(ExtendedArithmetic, RoundsToNearestWithTiesToEven) {
  struct Case {
    std::uint64_t value;
    int bits;
    std::uint64_t significand;
    int exponent;
  };
  const Case cases[] = {
      {0b1011, 4, 0b1011, 0},  // fits: unchanged
      {0b10110, 3, 0b110, 2},  // 101.10: tie, odd -> up
      {0b10010, 3, 0b100, 2},  // 100.10: tie, even -> stays
      {0b10011, 3, 0b101, 2},  // 100.11: above half -> up
      {0b10001, 3, 0b100, 2},  // 100.01: below half -> down
      {0b11110, 3, 0b100, 3},  // 111.10: tie, odd -> carries into a new bit
      {0xFFFFFFFFFFFFFFFF, 53, std::uint64_t{1} << 52, 12},
  };
  for (const Case& c : cases) {
    const frames::extended::Binary r = frames::extended::RoundToBits(c.value, 0, c.bits);
    EXPECT_EQ(r.significand, c.significand) << c.value << " to " << c.bits << " bits";
    EXPECT_EQ(r.exponent, c.exponent) << c.value << " to " << c.bits << " bits";
  }
  // Just below a 53-bit tie, but rounding to 64 bits first lands on the tie,
  // which then goes to even: the two roundings in a row give one more.
  const std::uint64_t odd = (std::uint64_t{1} << 52) | 1;
  const frames::extended::Uint128 value =
      (frames::extended::Uint128{odd} << 13) | (0b01111111111U << 2) | 0b11U;
  const frames::extended::Binary once =
      frames::extended::RoundToBits(value, 0, frames::extended::kDoubleBits);
  const frames::extended::Binary twice = frames::extended::ExtendedProductToDouble(value, 0);
  EXPECT_EQ(once.significand, odd);
  EXPECT_EQ(twice.significand, odd + 1);
  EXPECT_EQ(twice.exponent, 13);
}

TEST(ExtendedArithmetic, ReciprocalsMatchTheDoubleExtendedConstants) {
  if (!kLongDoubleIsExtended) GTEST_SKIP() << "long double has no 64-bit significand here";
  const auto asLongDouble = [](frames::extended::Binary b) {
    return std::ldexp(static_cast<long double>(b.significand), b.exponent);
  };
  const frames::extended::Binary step = frames::extended::Decompose(61.035);
  const frames::extended::Binary k =
      frames::extended::ExtendedReciprocal(step.significand, step.exponent);
  EXPECT_EQ(asLongDouble(k), in_long_double::K);
  EXPECT_EQ(asLongDouble(k), 0.016384041943147375373L);
  EXPECT_EQ(asLongDouble(frames::extended::ExtendedReciprocal(1000000, 0)), in_long_double::C);
  EXPECT_EQ(asLongDouble(frames::extended::ExtendedReciprocal(100, 0)), in_long_double::D);
}

// ---------------------------------------------------------- FreqCodeToMhz

// Every code reads as its exact frequency, code × 61.03515625 Hz, truncated to
// 10 kHz; only codes that stand for an exact multiple of 250 kHz (multiples of
// 4096) may read one hundredth low, and exactly 88 of them do.
TEST(FreqCodeToMhz, EveryCodeIsItsFrequencyTruncatedToHundredths) {
  int failures = 0;
  int oneLow = 0;
  int oneLowInBand = 0;
  for (std::uint32_t code = 0; code < kCodeCount; ++code) {
    const double got = FreqCodeToMhz(code);
    const std::uint64_t exact = std::uint64_t{code} * 25 / 4096;
    if (SameDouble(got, Hundredths(exact))) continue;
    if (code % 4096 == 0 && SameDouble(got, Hundredths(exact - 1))) {
      ++oneLow;
      if (exact >= 14000 && exact <= 99000) ++oneLowInBand;
      continue;
    }
    ADD_FAILURE() << "code " << code << " gave " << got << ", expected " << Hundredths(exact);
    if (++failures == kMaxReportedFailures) break;
  }
  EXPECT_EQ(oneLow, 88);
  EXPECT_EQ(oneLowInBand, 47);
}

TEST(FreqCodeToMhz, EveryCodeMatchesTheStepsInDoubleExtended) {
  if (!kLongDoubleIsExtended) GTEST_SKIP() << "long double has no 64-bit significand here";
  int failures = 0;
  for (std::uint32_t code = 0; code < kCodeCount; ++code) {
    const double got = FreqCodeToMhz(code);
    const double want = in_long_double::FreqCodeToMhz(code);
    if (SameDouble(got, want)) continue;
    ADD_FAILURE() << "code " << code << " gave " << got << ", expected " << want;
    if (++failures == kMaxReportedFailures) break;
  }
}

// Codes wider than 24 bits never come from a frame but still have a defined
// result: the same steps, which read up to 262144 MHz.
TEST(FreqCodeToMhz, WiderCodesFollowTheSameSteps) {
  std::mt19937 random(24);
  int failures = 0;
  for (int n = 0; n < 200000; ++n) {
    const std::uint32_t code = n == 0 ? 0xFFFFFFFF : static_cast<std::uint32_t>(random());
    const double got = FreqCodeToMhz(code);
    const std::uint64_t exact = std::uint64_t{code} * 25 / 4096;
    bool ok = SameDouble(got, Hundredths(exact)) ||
              (code % 4096 == 0 && SameDouble(got, Hundredths(exact - 1)));
    if (kLongDoubleIsExtended) ok = ok && SameDouble(got, in_long_double::FreqCodeToMhz(code));
    if (ok) continue;
    ADD_FAILURE() << "code " << code << " gave " << got;
    if (++failures == kMaxReportedFailures) break;
  }
}

TEST(FreqCodeToMhz, WorkedExamples) {
  struct Case {
    std::uint8_t high, mid, low;
    double mhz;
  };
  const Case cases[] = {
      // Exact multiples of 250 kHz, and their neighbours.
      {0x00, 0x00, 0x00, 0.00},
      {0x6C, 0x80, 0x00, 434.00},
      {0x6C, 0x7F, 0xFF, 433.99},
      {0x6C, 0x80, 0x01, 434.00},
      {0x6C, 0x20, 0x00, 432.50},
      {0x3E, 0x40, 0x00, 248.99},
      {0x7A, 0x40, 0x00, 488.99},
      {0xFF, 0xFF, 0xFF, 1023.99},
      // Codes that the write conversion makes from whole frequencies.
      {0x19, 0x00, 0x04, 100.00},
      {0x23, 0x00, 0x05, 140.00},
      {0x6C, 0x40, 0x12, 433.00},
      {0x6C, 0x7A, 0xF3, 433.92},
      {0x6C, 0x80, 0x12, 434.00},
      {0x75, 0x80, 0x13, 470.00},
      {0xD9, 0x00, 0x24, 868.00},
      {0xE4, 0xC0, 0x26, 915.00},
      {0xF7, 0x80, 0x29, 990.00},
      {0xAF, 0xAF, 0x79, 702.74},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FreqCodeToMhz(frames::FreqCodeFromBytes(c.high, c.mid, c.low)), c.mhz)
        << std::hex << int{c.high} << ' ' << int{c.mid} << ' ' << int{c.low};
  }
}

// ---------------------------------------------------------- MhzToFreqCode

// For k hundredths of a MHz the code is floor(k × 10^4 / 61.035), i.e.
// floor(k × 2,000,000 / 12,207), computed without any rounding.
TEST(MhzToFreqCode, EveryTwoDecimalFrequencyBelow1024) {
  int failures = 0;
  for (std::int64_t k = 0; k < 102400; ++k) {
    const std::int32_t got = MhzToFreqCode(static_cast<double>(k) / 100.0);
    const std::int64_t want = k * 2000000 / 12207;
    if (got == want) continue;
    ADD_FAILURE() << k << " hundredths gave " << got << ", expected " << want;
    if (++failures == kMaxReportedFailures) break;
  }
}

// A written frequency reads back unchanged from 22.82 MHz on; below, the
// write step being shorter than the read step can cost one hundredth.
TEST(MhzToFreqCode, TwoDecimalFrequenciesReadBack) {
  int failures = 0;
  for (std::int64_t k = 0; k < 102400; ++k) {
    const double mhz = static_cast<double>(k) / 100.0;
    const auto code = static_cast<std::uint32_t>(MhzToFreqCode(mhz)) & frames::kFreqCodeMask;
    const double back = FreqCodeToMhz(code);
    const bool ok =
        k >= 2282 ? back == mhz : (back == mhz || (k > 0 && back == static_cast<double>(k - 1) / 100.0));
    if (ok) continue;
    ADD_FAILURE() << mhz << " read back as " << back;
    if (++failures == kMaxReportedFailures) break;
  }
  EXPECT_EQ(FreqCodeToMhz(static_cast<std::uint32_t>(MhzToFreqCode(22.81))), 22.80);
  EXPECT_EQ(FreqCodeToMhz(static_cast<std::uint32_t>(MhzToFreqCode(0.01))), 0.00);
}

// Inputs no control produces still have one defined result each: NaN,
// infinities and codes of 2^31 steps or more give 0x80000000 (what the
// floating-point unit stores for a conversion it cannot do); everything else
// truncates toward zero, negative values included.
TEST(MhzToFreqCode, SpecialInputsHaveDefinedResults) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double mhz;
    std::int32_t code;
  };
  const Case cases[] = {
      {kNaN, kIndefinite},
      {-kNaN, kIndefinite},
      {std::numeric_limits<double>::signaling_NaN(), kIndefinite},
      {kInf, kIndefinite},
      {-kInf, kIndefinite},
      {std::numeric_limits<double>::max(), kIndefinite},
      {-std::numeric_limits<double>::max(), kIndefinite},
      {1e10, kIndefinite},
      {131072.0, kIndefinite},   // 2^31 + 4,503 steps
      {-131072.0, kIndefinite},  // below -2^31
      {131071.0, 2147472761},    // the last whole MHz that fits
      {-131071.0, -2147472761},
      {0.0, 0},
      {-0.0, 0},
      {std::numeric_limits<double>::denorm_min(), 0},
      {std::numeric_limits<double>::min(), 0},
      {0x1p-20, 0},
      {0.000061, 0},  // 61 Hz: less than one step
      {-0.000061, 0},
      {0.5, 8192},
      {-0.5, -8192},
      {-1.0, -16384},
      {-434.0, -7110674},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MhzToFreqCode(c.mhz), c.code) << c.mhz << " MHz";
  }
}

// Arbitrary doubles against the steps in double-extended: random bit patterns
// (all classes of double), random values over a wide range of magnitudes, and
// the doubles closest to where the code steps, where the double rounding of
// step 1 decides.
TEST(MhzToFreqCode, ArbitraryDoublesMatchTheStepsInDoubleExtended) {
  if (!kLongDoubleIsExtended) GTEST_SKIP() << "long double has no 64-bit significand here";
  std::mt19937_64 random(1024);
  const auto nextBits = [](double v, std::int64_t ulps) {
    const auto bits = std::bit_cast<std::int64_t>(v) + ulps;
    return std::bit_cast<double>(bits);
  };
  const long double stepsPerMhz = in_long_double::K * 1000000.0L;
  int failures = 0;
  const auto check = [&failures](double mhz) {
    const std::int32_t got = MhzToFreqCode(mhz);
    const std::int32_t want = in_long_double::MhzToFreqCode(mhz);
    if (got == want) return true;
    ADD_FAILURE() << std::hexfloat << mhz << " gave " << got << ", expected " << want;
    return ++failures < kMaxReportedFailures;
  };
  for (int n = 0; n < 3000000; ++n) {
    double mhz = 0;
    switch (n % 3) {
      case 0:  // any bit pattern
        mhz = std::bit_cast<double>(random());
        break;
      case 1: {  // sign, magnitude from 2^-30 to 2^30, any significand
        const std::uint64_t exponent = 1023 - 30 + random() % 61;
        mhz = std::bit_cast<double>((random() & 0x800FFFFFFFFFFFFFU) | (exponent << 52));
        break;
      }
      default: {  // within 8 ulps of a step, codes up to 2^32
        const auto step = static_cast<long double>(random() >> 32);
        const auto onStep = static_cast<double>(step / stepsPerMhz);
        mhz = nextBits(onStep, static_cast<std::int64_t>(random() % 17) - 8);
        break;
      }
    }
    if (!check(mhz)) break;
  }
  // Around the limits that the conversion treats specially.
  for (const double edge :
       {0x1p-20, 0x1p18, 131071.0, 131072.0, static_cast<double>(2147483648.0L / stepsPerMhz)}) {
    for (std::int64_t ulps = -1000; ulps <= 1000; ++ulps) {
      if (!check(nextBits(edge, ulps)) || !check(-nextBits(edge, ulps))) return;
    }
  }
}

}  // namespace
