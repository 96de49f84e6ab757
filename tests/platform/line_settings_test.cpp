#include "platform/line_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/row_name.h"

namespace {

using platform::Parity;

struct ParityRow {
  const char* name;
  Parity parity;
  std::int32_t code;  // CXSerial's
  const char* text;
};

class EveryParity : public testing::TestWithParam<ParityRow> {};

INSTANTIATE_TEST_SUITE_P(Parities, EveryParity,
                         testing::Values(ParityRow{"None", Parity::kNone, 0, "none"},
                                         ParityRow{"Odd", Parity::kOdd, 1, "odd"},
                                         ParityRow{"Even", Parity::kEven, 2, "even"}),
                         test_support::RowName<ParityRow>);

TEST_P(EveryParity, KeepsItsCodeAndNameBothWays) {
  const ParityRow& row = GetParam();
  EXPECT_EQ(platform::ParityCode(row.parity), row.code);
  const platform::Result<Parity> fromCode = platform::ParityOfCode(row.code);
  ASSERT_TRUE(fromCode.ok()) << fromCode.error.text;
  EXPECT_EQ(fromCode.value, row.parity);
  EXPECT_EQ(platform::ParityName(row.parity), row.text);
  EXPECT_EQ(platform::ParityNamed(row.text), row.parity);
}

TEST(ParityNamed, TakesTheExactNamesOnly) {
  for (const char* name : {"EVEN", "Odd", "no", "", "none ", "2"}) {
    EXPECT_EQ(platform::ParityNamed(name), std::nullopt) << '"' << name << '"';
  }
}

struct RefusedCode {
  const char* name;
  std::int32_t code;
};

class UnknownParityCode : public testing::TestWithParam<RefusedCode> {};

INSTANTIATE_TEST_SUITE_P(CXSerialCannotMean, UnknownParityCode,
                         testing::Values(RefusedCode{"Parity3", 3}, RefusedCode{"Parity4", 4},
                                         RefusedCode{"Parity7", 7}, RefusedCode{"ParityNegative", -1}),
                         test_support::RowName<RefusedCode>);

TEST_P(UnknownParityCode, IsASettingRefused) {
  const platform::Result<Parity> r = platform::ParityOfCode(GetParam().code);
  EXPECT_FALSE(r.ok()) << "parity " << GetParam().code;
  EXPECT_EQ(r.error.code, platform::ErrorCode::kSettingRefused);
  EXPECT_EQ(r.error.text,
            "parity " + std::to_string(GetParam().code) + " is not supported (0 none, 1 odd, 2 even)");
}

}  // namespace
