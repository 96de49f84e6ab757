// Hex as people paste frames: every accepted way of writing the bytes reads
// the same, and what is not hex is refused with where it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bytes.h"
#include "tests/cli_unit/failure_of.h"
#include "tests/support/row_name.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/hex.h"

namespace {

using test_support::Bytes;
using Words = std::vector<std::string>;

struct Written {
  const char* name;
  Words words;
};

class HexWritings : public ::testing::TestWithParam<Written> {};

TEST_P(HexWritings, AllReadAsTheSameBytes) {
  EXPECT_EQ(cli::ParseHexBytes(GetParam().words, 100), (Bytes{0xAF, 0xAF, 0x00, 0x0D, 0x0A}));
}

INSTANTIATE_TEST_SUITE_P(Cli, HexWritings,
                         ::testing::Values(Written{"SpacedWords", {"AF", "AF", "00", "0D", "0A"}},
                                           Written{"OneWordRunTogether", {"afaf000d0a"}},
                                           Written{"MixedCaseInOneSpacedWord", {"Af aF 00\t0d\n0A"}},
                                           Written{"CPrefixesAndCommas", {"0xAF,0xAF,0x00,0X0D,0x0A"}},
                                           Written{"Colons", {"AF:AF:00:0D:0A"}},
                                           Written{"SplitAcrossWordsAtAByte", {"AFAF", "000D0A"}}),
                         test_support::RowName<Written>);

struct NotHex {
  const char* name;
  Words words;
  const char* message;
};

class NotHexWritings : public ::testing::TestWithParam<NotHex> {};

TEST_P(NotHexWritings, AreInvalidValuesSayingWhere) {
  const cli::Failure failure = cli_unit_test::FailureOf([] { cli::ParseHexBytes(GetParam().words, 100); });
  EXPECT_EQ(failure.Status(), cli::ExitStatus::kInvalidValue);
  EXPECT_EQ(std::string(failure.what()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, NotHexWritings,
    ::testing::Values(
        NotHex{"Nothing", {}, "not hex bytes: none given"},
        NotHex{"OnlySeparators", {" , :"}, "not hex bytes: none given"},
        NotHex{"ALetterPastF", {"AF", "GA"}, "not hex bytes: \"G\" at character 4"},
        // A byte split across two words leaves a lone digit at the word's end.
        NotHex{"AByteSplitAcrossWords",
               {"A", "F"},
               "not hex bytes: a lone hex digit \"A\" at character 1 (every byte is two digits)"},
        NotHex{"APrefixWithoutDigits", {"0x"}, "not hex bytes: \" \" at character 3"}),
    test_support::RowName<NotHex>);

// decode refuses more than it explains in its own words: the parse stops one
// byte past the bound, however long the text.
TEST(HexBound, StopsOneBytePastTheMost) {
  EXPECT_EQ(cli::ParseHexBytes({std::string(2 * 1000, 'A')}, 4).size(), 5U);
  EXPECT_EQ(cli::ParseHexBytes({"01 02 03 04"}, 4), (Bytes{1, 2, 3, 4}));
}

}  // namespace
