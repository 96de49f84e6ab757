// Doubles of the number edits to the integer codes of the record: defined for
// every double, not only for the ones the clamps let through.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/number_conversion.h"
#include "tests/support/row_name.h"

namespace {

using test_support::RowName;

// The saturation targets: any double beyond the int64_t range, infinities included, must come out
// as one of these two bounds.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

struct TruncationCase {
  const char* name;
  double value;
  std::int64_t expected;
};

// Truncation is toward zero, so -0.9 gives 0 and -1.5 gives -1, not -2. NaN gives 0. 2^63 is one
// past kMax and saturates, while -2^63 equals kMin exactly. 9e18 lies below 2^63 and converts
// unchanged.
const TruncationCase kTruncations[] = {
    {"Zero", 0.0, 0},
    {"Plus255_9", 255.9, 255},
    {"Plus65535_99", 65535.99, 65535},
    {"Minus0_9", -0.9, 0},
    {"Minus1_5", -1.5, -1},
    {"Plus9e18", 9.0e18, 9000000000000000000},
    {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
    {"PlusInfinity", std::numeric_limits<double>::infinity(), kMax},
    {"MinusInfinity", -std::numeric_limits<double>::infinity(), kMin},
    {"Plus1e30", 1e30, kMax},
    {"Minus1e30", -1e30, kMin},
    {"Plus2To63", 9223372036854775808.0, kMax},
    {"Minus2To63", -9223372036854775808.0, kMin},
};

class TruncateTowardZeroTest : public testing::TestWithParam<TruncationCase> {};

INSTANTIATE_TEST_SUITE_P(NumberConversionTest, TruncateTowardZeroTest, testing::ValuesIn(kTruncations),
                         RowName<TruncationCase>);

TEST_P(TruncateTowardZeroTest, TruncatesTowardZeroAndSaturatesOutsideTheIntegerRange) {
  EXPECT_EQ(TruncateTowardZero(GetParam().value), GetParam().expected);
}

struct ByteCase {
  const char* name;
  std::int64_t value;
  std::uint8_t low;
  std::uint8_t second;
};

// LowByte is bits 0 to 7 and SecondByte bits 8 to 15 of the value. 300 = 1*256 + 44 gives 44 and
// 1, and bit 16 of 65536 is dropped, so both bytes are 0. Negatives use two's complement: -1 is
// all ones, so 255 and 255; -5 is 0x...FFFB, so 251 and 255.
const ByteCase kBytes[] = {
    {"Zero", 0, 0, 0},        {"Plus255", 255, 255, 0},       {"Plus256", 256, 0, 1},
    {"Plus300", 300, 44, 1},  {"Plus65535", 65535, 255, 255}, {"Plus65536", 65536, 0, 0},
    {"Minus1", -1, 255, 255}, {"Minus5", -5, 251, 255},
};

class CodeBytesTest : public testing::TestWithParam<ByteCase> {};

INSTANTIATE_TEST_SUITE_P(NumberConversionTest, CodeBytesTest, testing::ValuesIn(kBytes),
                         RowName<ByteCase>);

TEST_P(CodeBytesTest, AreTheLowBitsInTwosComplement) {
  EXPECT_EQ(LowByte(GetParam().value), GetParam().low);
  EXPECT_EQ(SecondByte(GetParam().value), GetParam().second);
}

}  // namespace
