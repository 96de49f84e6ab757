// A message as stderr shows it: one line, nothing in it that drives the
// terminal, cut in its middle when too long.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/row_name.h"
#include "tools/cli/shown_text.h"

namespace {

// shown is the exact text expected back for message, byte for byte.
struct MessageCase {
  const char* name;
  std::string message;
  std::string shown;
};

class ShownMessage : public ::testing::TestWithParam<MessageCase> {};

// ShownMessage returns the text and leaves the message unchanged.
TEST_P(ShownMessage, IsOneLineOfPlainText) {
  EXPECT_EQ(cli::ShownMessage(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ShownMessage,
    ::testing::Values(
        MessageCase{"Plain", "COM5: no answer within 1000 ms", "COM5: no answer within 1000 ms"},
        MessageCase{"ForgedLine", "x\nvesk7t-cli: COM200: written and verified",
                    "x\\x0Avesk7t-cli: COM200: written and verified"},
        MessageCase{"TerminalSequences", "\x1B[2J\x1B]0;title\x07\r", "\\x1B[2J\\x1B]0;title\\x07\\x0D"},
        MessageCase{"C1AndNotUtf8",
                    "\xC2\x9B"
                    "31m \xFF",
                    "\\u009B31m \\xFF"},
        // Past kShownBytes, unlike Shown: a message is cut only past kShownMessageBytes.
        MessageCase{"LongerThanAPiece", std::string(cli::kShownMessageBytes, 'a'),
                    std::string(cli::kShownMessageBytes, 'a')},
        MessageCase{"CutInTheMiddle", "cannot open " + std::string(131000, 'a') + ": File name too long",
                    "cannot open " + std::string(cli::kShownMessageBytes / 2 - 12, 'a') +
                        "... (130032 bytes left out) ..." +
                        std::string(cli::kShownMessageBytes / 2 - 20, 'a') + ": File name too long"},
        // "é" is two bytes: neither cut splits one.
        MessageCase{"CutBetweenCharacters",
                    "x" +
                        [] {
                          // 1 + 1000 × 2 = 2001 bytes of message.
                          std::string text;
                          for (int i = 0; i < 1000; ++i) text += "\xC3\xA9";
                          return text;
                        }(),
                    "x" +
                        [] {
                          // The first half may hold 500 bytes, but "x" plus 249 é is 499 bytes: a
                          // 250th é would end at byte 501, so the cut moves back before it. The
                          // second half is 250 é, exactly 500 bytes. That leaves 2001 − 999 = 1002
                          // bytes out.
                          std::string text;
                          for (int i = 0; i < 249; ++i) text += "\xC3\xA9";
                          text += "... (1002 bytes left out) ...";
                          for (int i = 0; i < 250; ++i) text += "\xC3\xA9";
                          return text;
                        }()}),
    test_support::RowName<MessageCase>);

}  // namespace
