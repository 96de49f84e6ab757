// The search for a module's line settings: the order it tries them in, and
// how long it waits at each.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/row_name.h"
#include "tools/cli/line_search.h"

namespace {

using std::chrono::milliseconds;

// 9600 (the window's default) and the fast rates first, then the slow ones;
// parity none before even before odd, each parity through every rate.
TEST(SearchOrder, TriesEveryRateWithNoParityThenEvenThenOdd) {
  const std::vector<std::int32_t> rates = {9600, 115200, 57600, 38400, 19200, 4800, 2400, 1200};
  const std::vector<platform::Parity> parities = {platform::Parity::kNone, platform::Parity::kEven,
                                                  platform::Parity::kOdd};
  std::vector<cli::LineSetting> expected;
  for (const platform::Parity parity : parities) {
    for (const std::int32_t baud : rates) expected.push_back({baud, parity});
  }
  const auto order = cli::SearchOrder();
  EXPECT_EQ(std::vector<cli::LineSetting>(order.begin(), order.end()), expected);
}

struct Wait {
  const char* name;
  cli::LineSetting setting;
  milliseconds margin;
  milliseconds expected;
};

class AnswerTime : public ::testing::TestWithParam<Wait> {};

// A Read All and its answer are 50 bytes: 500 bits without parity, 550 with.
TEST_P(AnswerTime, IsBothFramesOnTheLineRoundedUpPlusTheMargin) {
  EXPECT_EQ(cli::AnswerTime(GetParam().setting, GetParam().margin), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, AnswerTime,
    ::testing::Values(
        Wait{"At9600None", {9600, platform::Parity::kNone}, milliseconds(50), milliseconds(53 + 50)},
        Wait{"At1200Odd", {1200, platform::Parity::kOdd}, milliseconds(50), milliseconds(459 + 50)},
        Wait{"At115200EvenNoMargin", {115200, platform::Parity::kEven}, milliseconds(0), milliseconds(5)},
        Wait{"At1200None", {1200, platform::Parity::kNone}, milliseconds(7), milliseconds(417 + 7)}),
    test_support::RowName<Wait>);

}  // namespace
