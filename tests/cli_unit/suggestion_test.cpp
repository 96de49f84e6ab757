// The name meant behind a mistyped one, and the options given before the
// command moved after it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/row_name.h"
#include "tools/cli/command_order.h"
#include "tools/text/closest_name.h"

namespace {

// These are the candidates for ClosestName, and also the words that CommandFirst treats as
// commands.
const std::vector<std::string> kCommands = {"ports",  "read",   "write",  "export",
                                            "import", "decode", "detect", "provision"};

struct Typed {
  const char* name;
  const char* typed;
  // std::nullopt where no guess is expected.
  std::optional<std::string> meant;
};

class ClosestCommand : public ::testing::TestWithParam<Typed> {};

// The result is compared with the expected optional, so a wrong guess fails just as a missing one
// does.
TEST_P(ClosestCommand, IsTheOneMeantOrNone) {
  EXPECT_EQ(tools::ClosestName(GetParam().typed, kCommands), GetParam().meant);
}

// Case is ignored ("READ"). A swap of two neighbouring letters counts as a single edit ("wirte",
// "deocde"). A word as short as "x", a word far from all commands, or a tie between two commands
// gives no guess.
INSTANTIATE_TEST_SUITE_P(Cli, ClosestCommand,
                         ::testing::Values(Typed{"Swapped", "wirte", "write"},
                                           Typed{"LetterLeftOut", "rad", "read"},
                                           Typed{"LetterAdded", "exportt", "export"},
                                           Typed{"Capitals", "READ", "read"},
                                           Typed{"TwoEdits", "provison", "provision"},
                                           // "deocde" is as close to decode as "detect" is not: one swap.
                                           Typed{"SwappedAmongLookAlikes", "deocde", "decode"},
                                           Typed{"FarFromAny", "frobnicate", std::nullopt},
                                           Typed{"TooShortToGuess", "x", std::nullopt},
                                           // Two commands equally close: no guess.
                                           Typed{"Tie", "detede", std::nullopt}),
                         test_support::RowName<Typed>);

// "ab" to "ba" is 1, so swapping two neighbouring characters is one edit, not a deletion plus an
// insertion. Every character of "abc" against "" counts once, giving 3.
TEST(EditDistance, CountsEachEditOnce) {
  EXPECT_EQ(tools::EditDistance("", ""), 0U);
  EXPECT_EQ(tools::EditDistance("abc", ""), 3U);
  EXPECT_EQ(tools::EditDistance("--powr", "--power"), 1U);
  EXPECT_EQ(tools::EditDistance("ab", "ba"), 1U);
  EXPECT_EQ(tools::EditDistance("kitten", "sitting"), 3U);
}

struct Order {
  const char* name;
  std::vector<std::string> given;
  // given is the argument list with the program name first; parsed is the same words after
  // reordering.
  std::vector<std::string> parsed;
};

// The options that take the word after them as their value.
const std::vector<std::string> kValueOptions = {"-p", "--port", "--power", "--backup"};

class CommandFirst : public ::testing::TestWithParam<Order> {};

// A word right after a value option is a value, never a command. For example, in {"cli", "-p",
// "write", "read"} the word "write" belongs to -p, so "read" moves to index 1 with "-p write"
// after it. A value joined as "--port=write" takes no next word.
TEST_P(CommandFirst, MovesTheOptionsBeforeTheCommandAfterIt) {
  EXPECT_EQ(cli::CommandFirst(GetParam().given, kCommands, kValueOptions), GetParam().parsed);
}

// The program name stays first. When a non-option word ("raed") comes before the command, or when
// there is no command, or when -p has no value, the list comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cli, CommandFirst,
    ::testing::Values(
        Order{"AlreadyFirst", {"cli", "read", "-p", "COM5"}, {"cli", "read", "-p", "COM5"}},
        Order{"PortBefore",
              {"cli", "-p", "COM5", "read", "--json"},
              {"cli", "read", "-p", "COM5", "--json"}},
        Order{
            "FlagBefore", {"cli", "--json", "detect", "-p", "5"}, {"cli", "detect", "--json", "-p", "5"}},
        Order{"NoCommand", {"cli", "-p", "COM5"}, {"cli", "-p", "COM5"}},
        Order{"WordBefore", {"cli", "raed", "read"}, {"cli", "raed", "read"}},
        Order{"NothingGiven", {"cli"}, {"cli"}},
        // A value named as a command is the value, never the command.
        Order{"PortNamedAsACommand", {"cli", "-p", "write", "read"}, {"cli", "read", "-p", "write"}},
        Order{"PortNamedAsACommandBeforeOptions",
              {"cli", "-p", "read", "write", "--power", "3"},
              {"cli", "write", "-p", "read", "--power", "3"}},
        Order{"ValuesNamedAsCommands",
              {"cli", "--json", "--backup", "import", "--port", "export", "decode"},
              {"cli", "decode", "--json", "--backup", "import", "--port", "export"}},
        Order{"ValueJoinedToItsOption", {"cli", "--port=write", "read"}, {"cli", "read", "--port=write"}},
        Order{"OnlyAValueNamedAsACommand", {"cli", "-p", "write"}, {"cli", "-p", "write"}},
        Order{"ValueMissing", {"cli", "-p"}, {"cli", "-p"}}),
    test_support::RowName<Order>);

}  // namespace
