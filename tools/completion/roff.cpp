/*
 * Turns plain text and usages into roff: Roff escapes backslashes, minus signs and a leading '.'
 * or '\'', and RoffStyled, RoffEntry and RoffParagraphs build on it for names, list entries and
 * filled paragraphs.
 */
#include "tools/completion/roff.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace completion {

namespace {

// A character of a name or a value name; anything else in a usage is
// punctuation: " ,[]|=." and the dots of "...".
bool InName(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; }

bool IsValueName(std::string_view word) {
  return std::ranges::all_of(word, [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0 ||
           std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

}  // namespace

std::string Roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    // lineStart begins true, so the text's first character is guarded as well as each one after a
    // newline.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

std::string RoffStyled(std::string_view usage) {
  std::string out;
  for (std::size_t at = 0; at < usage.size();) {
    if (!InName(usage[at])) {
      out += usage[at] == '\\' ? "\\e" : std::string(1, usage[at]);
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < usage.size() && InName(usage[end])) ++end;
    const std::string_view word = usage.substr(at, end - at);
    // Italic when the word does not start with '-' and is all capitals, digits or '_': "PORT" goes
    // italic, while "--port" and "vesk7t-cli" go bold.
    const bool value = word.front() != '-' && IsValueName(word);
    out += (value ? "\\fI" : "\\fB") + Roff(word) + "\\fR";
    at = end;
  }
  return out;
}

std::string RoffEntry(std::string_view tag, std::string_view description) {
  return ".TP\n" + std::string(tag) + "\n.br\n" + std::string(description) + "\n";
}

std::string RoffParagraphs(std::string_view text) {
  std::string out;
  std::string paragraph;
  std::istringstream lines{std::string(text)};
  // Every paragraph but the first gets a .PP before it; a run of empty lines makes nothing, since
  // an empty paragraph is skipped.
  const auto flush = [&] {
    if (paragraph.empty()) return;
    out += (out.empty() ? "" : ".PP\n") + Roff(paragraph) + "\n";
    paragraph.clear();
  };
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) {
      flush();
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + line;
    }
  }
  flush();
  return out;
}

}  // namespace completion
