// Doubles of the number edits to the integer codes of the record: defined for
// every double, not only for the ones the clamps let through.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/NumberConversion.h"

namespace {

TEST(NumberConversionTest, TruncatesTowardZeroAndSaturatesOutsideTheIntegerRange) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    double value;
    std::int64_t expected;
  };
  const Case cases[] = {
      {0.0, 0},
      {255.9, 255},
      {65535.99, 65535},
      {-0.9, 0},
      {-1.5, -1},
      {9.0e18, 9000000000000000000},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
      {1e30, kMax},
      {-1e30, kMin},
      {9223372036854775808.0, kMax},
      {-9223372036854775808.0, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TruncateTowardZero(c.value), c.expected);
  }
}

TEST(NumberConversionTest, CodesAreTheLowBitsInTwosComplement) {
  struct Case {
    std::int64_t value;
    std::uint8_t low;
    std::uint8_t second;
  };
  const Case cases[] = {
      {0, 0, 0},      {255, 255, 0},   {256, 0, 1},     {300, 44, 1},
      {65535, 255, 255}, {65536, 0, 0}, {-1, 255, 255}, {-5, 251, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(LowByte(c.value), c.low);
    EXPECT_EQ(SecondByte(c.value), c.second);
  }
}

}  // namespace
