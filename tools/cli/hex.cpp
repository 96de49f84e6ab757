/*
 * Parses pasted hex text into bytes and formats single bytes as hex. ParseHexBytes joins the words
 * and scans them in one pass: it skips separators and an optional 0x prefix, then reads exactly
 * two digits per byte. It throws Failure(kInvalidValue) at the first character that does not fit.
 */
#include "tools/cli/hex.h"

#include <cstdio>

#include "tools/cli/exit_status.h"
#include "tools/cli/shown_text.h"

namespace cli {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == ':'; }

}  // namespace

std::vector<std::uint8_t> ParseHexBytes(const std::vector<std::string>& words, std::size_t most) {
  std::string text;
  // Words are joined with spaces, so a byte cannot be split across two words: "A" "F" becomes "A F
  // " and is refused as a lone digit.
  for (const std::string& w : words) text += w + " ";
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  const auto refuse = [&](const std::string& why) {
    throw Failure(ExitStatus::kInvalidValue, "not hex bytes: " + why);
  };
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    // The prefix is skipped only when a 0 is directly followed by x or X, so "0A" is read as a
    // byte, not as a prefix.
    if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    const int high = i < text.size() ? DigitValue(text[i]) : -1;
    const int low = i + 1 < text.size() ? DigitValue(text[i + 1]) : -1;
    // Built by appending: GCC 12 at -O3 warns falsely about "literal" + string.
    std::string where = Quoted(std::string_view(text).substr(i, 1));
    where.append(" at character ").append(std::to_string(i + 1));
    // The position in the message is 1-based and counts characters of the joined text, including
    // the added spaces, not positions within a word.
    if (high < 0) refuse(where);
    if (low < 0)
      refuse(std::string("a lone hex digit ").append(where).append(" (every byte is two digits)"));
    // "AF" gives 10 * 16 + 15 = 175.
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    // Parsing stops once there are `most` + 1 bytes, which lets the caller see that there are too
    // many without reading the rest.
    if (bytes.size() > most) break;
    // No separator is needed after a pair, so "afaf" is read as two bytes.
    i += 2;
  }
  // Text made only of separators, or no words at all, gives no bytes and is refused.
  if (bytes.empty()) refuse("none given");
  return bytes;
}

std::string HexByte(std::uint8_t b) {
  char text[8];
  // Two uppercase digits with leading zeros: 10 becomes "0x0A".
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace cli
