// vesk7t-cli's help: the tool's own fits one screen, each command's shows
// its usage and options wrapped, and none carries CLI11's parser notes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tests/support/row_name.h"
#include "tools/cli/commands.h"
#include "tools/cli/help.h"

namespace {

// Checks vesk7t-cli's help text against a CLI::App that cli::AddCommands fills, built afresh by
// the Help fixture for each test. The main help made by cli::MainHelp must stay within 40 lines at
// width 80, name every subcommand and point to further help. Each command's help from
// cli::CommandHelp must start with its usage and show every option by cli::HelpName. All help
// passes through ExpectReadable, which checks the width and that CLI11's type, range, environment
// and dependency notes are gone. The tables pin option names, usages and the one-line summaries
// that cli::Summary makes.
constexpr const char* kProgram = "vesk7t-cli";

// getline drops each newline, so a trailing newline adds no empty line: "a\nb\n" gives two lines,
// while "a\n\nb" gives three with an empty one between.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What CLI11 writes beside an option's name and a reader has no use for.
void ExpectReadable(const std::string& help, std::size_t width, const std::string& what) {
  // Width is std::string::size, so it counts bytes, and a multibyte character uses more than one
  // column of the limit.
  for (const std::string& line : Lines(help)) {
    EXPECT_LE(line.size(), width) << what << ": " << line;
  }
  // Each mark is searched in the whole text, not only beside option names, so a description
  // containing "in [" or "REQUIRED" fails as well.
  for (const char* mark : {":UINT", ":POSITIVE", "in [", "REQUIRED", "(Env:", "Excludes:", "Needs:"}) {
    EXPECT_EQ(help.find(mark), std::string::npos) << what << ": " << mark << "\n" << help;
  }
}

class Help : public ::testing::Test {
 protected:
  Help() : app("Reads, writes, verifies, backs up and decodes Vesk_7T modules.", kProgram) {
    app.set_version_flag("--version");
    (void)cli::AddCommands(app);
  }
  CLI::App app;
};

TEST_F(Help, OfTheToolFitsOneScreenAndNamesEveryCommand) {
  const std::string help = cli::MainHelp(app, 80);
  EXPECT_LE(Lines(help).size(), 40U) << help;
  ExpectReadable(help, 80, "main");
  // The pattern needs each command on its own line, indented by two spaces and followed by a
  // space, so a name that only appears inside prose does not count.
  for (const CLI::App* command : app.get_subcommands({})) {
    EXPECT_NE(help.find("\n  " + command->get_name() + " "), std::string::npos) << command->get_name();
  }
  for (const char* more : {"COMMAND --help", "help COMMAND", "man vesk7t-cli", "user-guide.html"}) {
    EXPECT_NE(help.find(more), std::string::npos) << more;
  }
  EXPECT_EQ(help.find("Exit status"), std::string::npos);
  EXPECT_EQ(help.find("Examples"), std::string::npos);
}

TEST_F(Help, OfEveryCommandIsItsUsageAndOptionsWrapped) {
  for (const CLI::App* command : app.get_subcommands({})) {
    // Widths both narrower and wider than 80 check that the wrapping follows the width asked for
    // rather than a fixed one.
    for (const std::size_t width : {std::size_t{80}, std::size_t{60}, std::size_t{132}}) {
      const std::string help = cli::CommandHelp(*command, kProgram, width);
      const std::string what = command->get_name() + " at " + std::to_string(width);
      ExpectReadable(help, width, what);
      EXPECT_TRUE(help.starts_with("Usage: vesk7t-cli " + command->get_name() + " ")) << what;
      EXPECT_EQ(help.find("Exit status"), std::string::npos) << what;
      for (const CLI::Option* option : command->get_options()) {
        EXPECT_NE(help.find("  " + cli::HelpName(*option)), std::string::npos) << what;
      }
    }
  }
}

struct Named {
  const char* name;
  const char* command;
  const char* option;  // its long name, or the positional's name
  const char* shown;
  const char* usage;
};

class OptionName : public Help, public ::testing::WithParamInterface<Named> {};

// The required --port, which can also come from the environment, is shown as "-p, --port PORT",
// and the usage puts it ahead of [OPTIONS] as "-p PORT".
TEST_P(OptionName, IsAsTypedWithItsValue) {
  const CLI::App* command = app.get_subcommand(GetParam().command);
  EXPECT_EQ(cli::HelpName(*command->get_option(GetParam().option)), GetParam().shown);
  EXPECT_EQ(cli::CommandUsage(*command, kProgram), GetParam().usage);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, OptionName,
    ::testing::Values(Named{"RequiredWithEnvironment", "write", "--port", "-p, --port PORT",
                            "vesk7t-cli write -p PORT [OPTIONS]"},
                      Named{"RangeChecked", "write", "--margin", "--margin MS",
                            "vesk7t-cli write -p PORT [OPTIONS]"},
                      Named{"Flag", "write", "--force", "--force", "vesk7t-cli write -p PORT [OPTIONS]"},
                      Named{"PositiveCount", "monitor", "--count", "--count N",
                            "vesk7t-cli monitor [OPTIONS]"},
                      Named{"PositionalList", "decode", "hex", "HEX...", "vesk7t-cli decode [OPTIONS] HEX..."},
                      Named{"PositionalFile", "import", "file", "FILE",
                            "vesk7t-cli import -p PORT [OPTIONS] FILE"}),
    test_support::RowName<Named>);

struct Summarised {
  const char* name;
  const char* description;
  std::size_t longest;
  const char* summary;
};

class CommandSummary : public ::testing::TestWithParam<Summarised> {};

// With "abc defgh ijklmnop" and a longest of 12, the first 12 characters end inside "ijklmnop", so
// the cut goes back to the last whole word, giving "abc defgh".
TEST_P(CommandSummary, IsItsFirstPhrasesOnOneLine) {
  EXPECT_EQ(cli::Summary(GetParam().description, GetParam().longest), GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CommandSummary,
    ::testing::Values(Summarised{"FirstSentence", "Find it. Then print it.", 60, "Find it"},
                      Summarised{"BeforeTheColon", "Change them: read first", 60, "Change them"},
                      Summarised{"AsideLeftOut", "Read all (Read All) and print them.", 60,
                                 "Read all and print them"},
                      // A parenthesis that spans the first colon goes whole.
                      Summarised{"AsideWithColon", "Find the rate (9600: first) and print it.", 60,
                                 "Find the rate and print it"},
                      Summarised{"CutAtAComma", "Write one, each in parallel, and verify", 25,
                                 "Write one"},
                      Summarised{"CutAtAnd", "Listen without sending and print every frame", 30,
                                 "Listen without sending"},
                      Summarised{"CutAtAWord", "abc defgh ijklmnop", 12, "abc defgh"}),
    test_support::RowName<Summarised>);

}  // namespace
