/*
 * Fills the page line by line: a line starting with the mark gives way to the part it names, and
 * any other line is copied with a newline, so a last line without one gains one.
 */
#include "tools/completion/man_page.h"

#include <set>
#include <sstream>
#include <stdexcept>

namespace completion {

std::string FilledPage(const std::string& page, const ManParts& parts) {
  static constexpr std::string_view kMark = ".\\\" generated: ";
  std::string out;
  std::set<std::string> used;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(kMark)) {
      out += line + "\n";
      continue;
    }
    const std::string name = line.substr(kMark.size());
    const auto part = parts.find(name);
    if (part == parts.end())
      throw std::runtime_error("the page marks a part \"" + name + "\" that is not made");
    out += part->second;
    used.insert(name);
  }
  // A part marked twice is put in both places; only a part with no mark at all fails here.
  for (const auto& [name, text] : parts) {
    if (!used.contains(name))
      throw std::runtime_error("the page has no place for the part \"" + name + "\"");
  }
  return out;
}

}  // namespace completion
