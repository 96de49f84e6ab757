/*
 * Checks each of the three parities against its integer code and its name in both directions, and
 * that unknown names and codes are refused.
 */
#include "platform/line_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/row_name.h"

namespace {

using platform::Parity;

// One row ties a Parity to its integer code and its text; name is used only as the test's row
// name.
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
  // Names must match exactly: other case, a prefix, a trailing space, an empty string or the digit
  // code all give nullopt rather than a nearby parity.
  for (const char* name : {"EVEN", "Odd", "no", "", "none ", "2"}) {
    EXPECT_EQ(platform::ParityNamed(name), std::nullopt) << '"' << name << '"';
  }
}

// CXSerial's interface takes any integer: only 0, 1 and 2 mean a parity.
TEST(ParityOfCode, RefusesAnyOtherCodeAsASettingRefused) {
  // Negative codes and codes above 2 are refused with kSettingRefused, and the text names the
  // offending code and lists the three accepted ones.
  for (const std::int32_t code : {3, 4, 7, -1}) {
    const platform::Result<Parity> r = platform::ParityOfCode(code);
    EXPECT_FALSE(r.ok()) << "parity " << code;
    EXPECT_EQ(r.error.code, platform::ErrorCode::kSettingRefused) << "parity " << code;
    EXPECT_EQ(r.error.text,
              "parity " + std::to_string(code) + " is not supported (0 none, 1 odd, 2 even)");
  }
}

}  // namespace
