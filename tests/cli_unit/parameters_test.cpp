// write's parameter options: the text of an option as the payload bytes it
// sets, everything else in the record kept, and every refusal a Failure of
// status kInvalidValue that names the option and leaves the record as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/bytes.h"
#include "tests/cli_unit/failure_of.h"
#include "tests/support/row_name.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/parameters.h"

namespace {

using test_support::Bytes;
using test_support::Hex;

// A record no option writes as a whole: every byte the option does not own
// must come through unchanged.
constexpr std::uint8_t kFiller = 0x5A;
// Every byte starts as kFiller, so a byte that an option writes outside its own range differs from
// the expected record and fails the comparison.
Payload Filled() {
  Payload payload;
  payload.fill(kFiller);
  return payload;
}

// Looks the field up by its option text. A misspelt option in a row throws std::invalid_argument,
// so the test fails at once instead of going on with a null field.
const frames::Field& Option(const std::string& option) {
  const frames::Field* parameter = frames::FindField(option);
  if (parameter == nullptr) throw std::invalid_argument("no option " + option);
  return *parameter;
}

// One accepted value. The name goes to test_support::RowName to name the instantiated test, and
// option and text are passed to SetFromOption as they stand.
struct Accepted {
  const char* name;
  const char* option;
  const char* text;
  std::size_t index;  // payload index of the option's first byte
  const char* bytes;  // what it writes there, as hex
};

class OptionText : public ::testing::TestWithParam<Accepted> {};

// SetFromOption writes into the payload in place, so the whole record is compared afterwards, not
// just the option's bytes.
TEST_P(OptionText, SetsItsOwnBytesAndNothingElse) {
  const Accepted& row = GetParam();
  Payload payload = Filled();
  cli::SetFromOption(Option(row.option), row.text, payload);

  Payload expected = Filled();
  const Bytes bytes = Hex(row.bytes);
  // Builds the expected record from the filler plus the row's bytes at its index. For example,
  // --freq 434 puts 6C 80 12 at indices 2 to 4 and leaves indices 0, 1 and 5 onward as kFiller.
  std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(row.index));
  // Both sides are compared as Bytes, so a failure prints every byte of the record.
  EXPECT_EQ(Bytes(payload.begin(), payload.end()), Bytes(expected.begin(), expected.end()));
}

// Table options take their code, not their number: 115200 is code 00 while 57600 is 07, and 10 s
// of sleep is 04. Text is matched in any case ("NO", "NODE"). Decimals that add nothing ("434.00",
// "125.0") give the same code. The node id is written high byte first: 4660 is 0x1234, so the
// bytes are 12 34.
INSTANTIATE_TEST_SUITE_P(
    Cli, OptionText,
    ::testing::Values(Accepted{"ModuleBaud57600", "--module-baud", "57600", 0, "07"},
                      Accepted{"ModuleBaud115200IsCodeZero", "--module-baud", "115200", 0, "00"},
                      Accepted{"ModuleParityEven", "--module-parity", "even", 1, "02"},
                      Accepted{"ModuleParityByItsListText", "--module-parity", "NO", 1, "00"},
                      Accepted{"Frequency434", "--freq", "434", 2, "6C 80 12"},
                      Accepted{"Frequency434WithTwoDecimals", "--freq", "434.00", 2, "6C 80 12"},
                      Accepted{"FrequencyWhoseCodeIsAFAF79", "--freq", "702.74", 2, "AF AF 79"},
                      Accepted{"FrequencyZero", "--freq", "0", 2, "00 00 00"},
                      Accepted{"SpreadingFactorIsItsOwnCode", "--sf", "12", 5, "0C"},
                      Accepted{"ModeCentral", "--mode", "central", 6, "01"},
                      Accepted{"ModeInAnyCase", "--mode", "NODE", 6, "02"},
                      Accepted{"Bandwidth62_5", "--bw", "62.5", 7, "06"},
                      Accepted{"Bandwidth125WrittenWithADecimal", "--bw", "125.0", 7, "07"},
                      Accepted{"NodeIdHighByteFirst", "--node", "4660", 8, "12 34"},
                      Accepted{"NodeIdHighest", "--node", "65535", 8, "FF FF"},
                      Accepted{"NetIdHighest", "--net", "255", 10, "FF"},
                      Accepted{"PowerLowest", "--power", "1", 11, "01"},
                      Accepted{"Sleep10s", "--sleep", "10", 12, "04"},
                      Accepted{"Breath64ms", "--breath", "64", 13, "05"}),
    test_support::RowName<Accepted>);

// One refused value. There are no expected bytes, because a refusal must leave the record
// unchanged.
struct Refused {
  const char* name;
  const char* option;
  const char* text;
};

class RefusedOptionText : public ::testing::TestWithParam<Refused> {};

// Whatever the refusal is, three things must hold: the exit status, a message that starts with the
// option and ": " (for example "--power: "), and a payload equal to a fresh Filled one.
TEST_P(RefusedOptionText, IsAnInvalidValueNamingTheOptionAndChangesNothing) {
  const Refused& row = GetParam();
  Payload payload = Filled();
  const cli::Failure failure =
      cli_unit_test::FailureOf([&] { cli::SetFromOption(Option(row.option), row.text, payload); });
  EXPECT_EQ(failure.Status(), cli::ExitStatus::kInvalidValue);
  EXPECT_TRUE(std::string(failure.what()).starts_with(std::string(row.option) + ": ")) << failure.what();
  // Even a multi-byte field such as the three frequency bytes must keep all its filler, so a
  // refusal may not write part of a value.
  EXPECT_EQ(payload, Filled());
}

// The refusals cover signs, spaces, hex, exponents, empty text and two decimal points. They also
// cover power 0, numbers past the field's size (256 for the one-byte --net, 2^32 for --node),
// values that no code table lists (9601, mark, sleep 3, breath 1) and 139.99.
INSTANTIATE_TEST_SUITE_P(Cli, RefusedOptionText,
                         ::testing::Values(Refused{"PowerWithASign", "--power", "+5"},
                                           Refused{"PowerWithASpace", "--power", " 5"},
                                           Refused{"PowerZero", "--power", "0"},
                                           Refused{"SpreadingFactorInHex", "--sf", "0x0C"},
                                           Refused{"SpreadingFactorAsChips", "--sf", "2048"},
                                           Refused{"ModuleBaudNotInTable", "--module-baud", "9601"},
                                           Refused{"ModuleParityMark", "--module-parity", "mark"},
                                           Refused{"FrequencyWithAnExponent", "--freq", "4.34e2"},
                                           Refused{"FrequencyNegative", "--freq", "-1"},
                                           Refused{"FrequencyEmpty", "--freq", ""},
                                           Refused{"FrequencyTwoPoints", "--freq", "434.0.0"},
                                           Refused{"FrequencyLastOfTheGap", "--freq", "139.99"},
                                           Refused{"NetIdPastAByte", "--net", "256"},
                                           Refused{"NodeIdPastThirtyTwoBits", "--node", "4294967296"},
                                           Refused{"NodeIdWithASign", "--node", "+1"},
                                           Refused{"SleepNotInTable", "--sleep", "3"},
                                           Refused{"BreathNotInTable", "--breath", "1"}),
                         test_support::RowName<Refused>);

}  // namespace
