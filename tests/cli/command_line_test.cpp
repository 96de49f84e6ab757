// What the command line and the environment give vesk7t-cli, taken as
// given: a name that would drive the terminal or forge a line is shown
// escaped on one line, and a value named like a command stays a value.
// Every case ends in one diagnostic line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"

namespace {

using namespace cli_test;

// "DIR" stands for the test's private directory, where "file" is a file.
std::string InDirectory(std::string text, const std::string& directory) {
  for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at)) {
    text.replace(at, 3, directory);
  }
  return text;
}
std::vector<std::string> InDirectory(std::vector<std::string> words, const std::string& directory) {
  for (std::string& w : words) w = InDirectory(w, directory);
  return words;
}

const std::string kForgedLine = "\nvesk7t-cli: COM200: written and verified";
const std::string kForgedLineShown = "\\x0Avesk7t-cli: COM200: written and verified";

struct CommandLineCase {
  const char* name;
  Args args;
  std::vector<std::string> environment;
  int exitCode;
  std::string shown;  // in part, as the line shows it
};
void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

class CommandLine : public CliTest, public ::testing::WithParamInterface<CommandLineCase> {};

// COM200 leads to a device whose name carries a forged line and a colour.
TEST_P(CommandLine, IsTakenAsGivenAndShownOnOneLine) {
  WriteFile("file", "");
  std::filesystem::create_symlink(m_runtime + "/no\x1B[31mdev" + kForgedLine,
                                  PortDirectory() + "/COM200");
  const CliResult r = RunCliWithEnvironment(InDirectory(GetParam().args, m_runtime), m_runtime,
                                            InDirectory(GetParam().environment, m_runtime));
  // What stderr said, escaped by the test's printer and cut: the test's own
  // output must not drive the terminal either.
  const std::string said = testing::PrintToString(r.err.substr(0, 2000));
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << said;
  EXPECT_EQ(r.out, "");
  ASSERT_TRUE(r.err.starts_with("vesk7t-cli: ")) << said;
  ASSERT_TRUE(r.err.ends_with("\n")) << said;
  const std::string line = r.err.substr(0, r.err.size() - 1);
  EXPECT_EQ(line.find('\n'), std::string::npos) << "more than one line: " << said;
  const auto control = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  };
  EXPECT_EQ(std::find_if(line.begin(), line.end(), control), line.end())
      << "a raw control byte: " << said;
  // Far below the 131,000 bytes a name can have: a few terminal rows.
  EXPECT_LT(line.size(), 2000U) << said;
  EXPECT_NE(line.find(InDirectory(GetParam().shown, m_runtime)), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CommandLine,
    ::testing::Values(CommandLineCase{"PortWithTerminalSequence",
                                      {"read", "-p", "DIR/no\x1B[31mdev"},
                                      {},
                                      kPortFailed,
                                      "DIR/no\\x1B[31mdev: No such file or directory"},
                      CommandLineCase{"PortForgingALine",
                                      {"read", "-p", "DIR/x" + kForgedLine},
                                      {},
                                      kPortFailed,
                                      "DIR/x" + kForgedLineShown + ": No such file or directory"},
                      CommandLineCase{"PortOf131000Bytes",
                                      {"read", "-p", "DIR/" + std::string(131000, 'a')},
                                      {},
                                      kPortFailed,
                                      "aaa: File name too long"},
                      CommandLineCase{"PortInTheEnvironment",
                                      {"read"},
                                      {"VESK7T_PORT=DIR/\x1B]0;title\x07\xC2\x9B"
                                       "31m"},
                                      kPortFailed,
                                      "DIR/\\x1B]0;title\\x07\\u009B31m"},
                      CommandLineCase{"DeviceBehindAComLink",
                                      {"read", "-p", "COM200"},
                                      {},
                                      kPortFailed,
                                      "COM200 (DIR/no\\x1B[31mdev" + kForgedLineShown + ")"},
                      CommandLineCase{"BackupFile",
                                      {"write", "-p", "COM200", "--power", "3", "--backup",
                                       "DIR/file/\x1B[1mkept" + kForgedLine},
                                      {},
                                      kPortFailed,
                                      "backup: DIR/file/\\x1B[1mkept" + kForgedLineShown},
                      CommandLineCase{"StateDirectory",
                                      {"write", "-p", "COM200", "--power", "3"},
                                      {"XDG_STATE_HOME=DIR/file/\x1B[1mstate" + kForgedLine},
                                      kPortFailed,
                                      "backup: DIR/file/\\x1B[1mstate" + kForgedLineShown},
                      CommandLineCase{"UnknownCommand",
                                      {"\x1B[2Jwrite" + kForgedLine, "-p", "COM200"},
                                      {},
                                      kUsage,
                                      "unknown command '\\x1B[2Jwrite" + kForgedLineShown + "'"},
                      CommandLineCase{"CommandOf131000Bytes",
                                      {std::string(131000, 'r'), "-p", "COM200"},
                                      {},
                                      kUsage,
                                      "rrr' (the commands: see vesk7t-cli --help)"},
                      CommandLineCase{"UnknownOption",
                                      {"read", "-p", "COM200", "--\x1B[2Jpower" + kForgedLine},
                                      {},
                                      kUsage,
                                      "read: unknown option '--\\x1B[2Jpower" + kForgedLineShown + "'"},
                      // The parser's own message names the word it did not expect.
                      CommandLineCase{"UnexpectedWord",
                                      {"read", "-p", "COM200", "\x1B[2J" + kForgedLine},
                                      {},
                                      kUsage,
                                      "\\x1B[2J" + kForgedLineShown},
                      // A word given as an option's value is never the command, whatever
                      // it names: `-p write read` reads from a port named write.
                      CommandLineCase{"PortNamedWrite",
                                      {"-p", "write", "read"},
                                      {},
                                      kPortFailed,
                                      "cannot open the port: /dev/write: No such file or directory"},
                      CommandLineCase{"PortNamedRead",
                                      {"-p", "read", "write", "--power", "3", "--no-backup"},
                                      {},
                                      kPortFailed,
                                      "cannot open the port: /dev/read: No such file or directory"},
                      CommandLineCase{"PortJoinedToItsOption",
                                      {"--port=export", "read"},
                                      {},
                                      kPortFailed,
                                      "cannot open the port: /dev/export: No such file or directory"},
                      CommandLineCase{"MistypedCommandAfterAPortNamedWrite",
                                      {"-p", "write", "raed"},
                                      {},
                                      kUsage,
                                      "unknown command 'raed': did you mean 'read'?"}),
    test_support::RowName<CommandLineCase>);

}  // namespace
