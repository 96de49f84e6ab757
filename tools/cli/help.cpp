/*
 * Formats the main help and each command's help, both wrapped to a width picked from the terminal.
 * Entry lays out a name with its description, either beside the name in a column or on the line
 * below it. OptionList runs every option through HelpName and Entry and moves --help to the end of
 * the list. MainHelp lists each command with a one-line Summary, in a column sized to the longest
 * command name. CommandHelp starts with the usage line that CommandUsage builds.
 */
#include "tools/cli/help.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tools/text/wrapped.h"

namespace cli {

namespace {

constexpr std::size_t kDefaultWidth = 80;
// Narrower than this, the descriptions beside the names would be a word a line.
constexpr std::size_t kNarrowest = 60;
constexpr std::size_t kNameColumn = 25;  // "  --module-parity VALUE" and two spaces

// `name` and `description` as an entry of a list: the description wrapped
// beside the name, or under it when the name reaches the column.
std::string Entry(const std::string& name, const std::string& description, std::size_t column,
                  std::size_t width) {
  std::string out = "  " + name;
  const std::string indent(column, ' ');
  // The name needs at least two spaces before the column: "  --module-parity VALUE" is 23
  // characters, and 23 + 2 = 25 does not exceed column 25, so it stays on one line with its
  // description.
  if (out.size() + 2 > column) {
    out += "\n" + indent;
  } else {
    out.resize(column, ' ');
  }
  // Wrapping to width minus column keeps each description line within the total width once it is
  // indented.
  std::istringstream lines(tools::Wrapped(description, width - column));
  bool first = true;
  // The first wrapped line follows the name; each later line is indented to the column.
  for (std::string line; std::getline(lines, line); first = false) out += (first ? "" : indent) + line + "\n";
  // An empty description still ends the entry with a newline.
  if (first) out += "\n";
  return out;
}

bool IsHelp(const CLI::Option& option) {
  return option.get_lnames() == std::vector<std::string>{"help"};
}

void OptionList(std::ostream& out, const CLI::App& app, std::size_t width) {
  // Help closes the list: what a command takes comes first.
  std::vector<const CLI::Option*> options = app.get_options();
  // The stable partition keeps the options in their declared order and only moves --help to the
  // end.
  std::ranges::stable_partition(options, [](const CLI::Option* o) { return !IsHelp(*o); });
  for (const CLI::Option* option : options) {
    const std::string description =
        IsHelp(*option) ? std::string("show this help and exit") : option->get_description();
    out << Entry(HelpName(*option), description, kNameColumn, width);
  }
}

}  // namespace

std::size_t HelpWidth() {
  // Output that is not a terminal, such as a pipe or a file, always gets the 80-column width.
  if (::isatty(STDOUT_FILENO) != 1) return kDefaultWidth;
  const char* columns = std::getenv("COLUMNS");
  if (columns == nullptr) return kDefaultWidth;
  char* end = nullptr;
  const unsigned long width = std::strtoul(columns, &end, 10);
  // Non-numbers, trailing characters, and widths below 60 or above 1000 all fall back to 80: "45"
  // and "120x" both give 80, while "132" gives 132.
  if (end == columns || *end != '\0' || width < kNarrowest || width > 1000) return kDefaultWidth;
  return width;
}

std::string HelpValueName(const CLI::Option& option) {
  // An option that takes no items is a flag and has no value name.
  if (option.get_items_expected_max() == 0) return "";
  std::string name = option.get_type_name();
  // CLI11 adds its checks to the name: "MS:UINT in [0 - 60000]".
  name = name.substr(0, name.find(':'));
  name = name.substr(0, name.find(' '));
  return name;
}

std::string HelpName(const CLI::Option& option) {
  std::string name;
  for (const std::string& s : option.get_snames()) name += (name.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames()) name += (name.empty() ? "--" : ", --") + l;
  const std::string value = HelpValueName(option);
  // A positional list's type name says "..." itself.
  const bool many = option.get_items_expected_max() > 1 && !value.ends_with("...");
  // A positional shows its value name, or its own name when it has none, in place of dashed names.
  if (name.empty()) return (value.empty() ? option.get_name() : value) + (many ? "..." : "");
  if (!value.empty()) name += " " + value + (many ? "..." : "");
  return name;
}

std::string CommandUsage(const CLI::App& command, const std::string& program) {
  std::string usage = program + " " + command.get_name();
  std::string positionals;
  for (const CLI::Option* option : command.get_options()) {
    // Positionals are collected apart from the rest and placed after "[OPTIONS]", in square
    // brackets when they are optional.
    if (option->get_positional() && option->get_snames().empty() && option->get_lnames().empty()) {
      const std::string name = HelpName(*option);
      positionals += " " + (option->get_required() ? name : "[" + name + "]");
      continue;
    }
    // Optional named options are left out, since the usage line shows only what every use needs.
    if (!option->get_required()) continue;
    usage += " " + (option->get_snames().empty() ? "--" + option->get_lnames().front()
                                                 : "-" + option->get_snames().front());
    if (const std::string value = HelpValueName(*option); !value.empty()) usage += " " + value;
  }
  return usage + " [OPTIONS]" + positionals;
}

std::string Summary(const std::string& description, std::size_t longest) {
  // An aside in parentheses is the first thing a short line can do without.
  std::string text = description;
  // Every " (...)" aside is removed, up to its first closing parenthesis; an aside with no closing
  // parenthesis ends the loop and stays. detect's description loses its list of rates and parities
  // here.
  for (std::size_t open; (open = text.find(" (")) != std::string::npos;) {
    const std::size_t close = text.find(')', open);
    if (close == std::string::npos) break;
    text.erase(open, close + 1 - open);
  }
  // The text is cut at the first ": ", "; " or ". ", whichever comes earliest.
  text = text.substr(0, std::min({text.find(": "), text.find("; "), text.find(". "), text.size()}));
  if (text.ends_with('.')) text.pop_back();
  if (text.size() <= longest) return text;
  // Cut between phrases, never inside one where that can be helped.
  for (const char* between : {", ", " and "}) {
    // A cut at ", " is tried before one at " and "; each takes the last match starting at or
    // before `longest`, so the result is at most `longest` characters.
    if (const std::size_t at = text.rfind(between, longest); at != std::string::npos) return text.substr(0, at);
  }
  return text.substr(0, text.rfind(' ', longest));
}

std::string MainHelp(const CLI::App& app, std::size_t width) {
  const std::string program = app.get_name();
  std::ostringstream out;
  out << "Usage: " << program << " COMMAND [OPTIONS]\n"
      << tools::Wrapped(app.get_description(), width) << "\n\nCommands:\n";
  std::size_t column = 0;
  const std::vector<const CLI::App*> commands = app.get_subcommands({});
  // A column of the longest name plus 4 makes each name's "  " plus name plus two spaces fit, so
  // every command's summary starts on its own line.
  for (const CLI::App* command : commands) column = std::max(column, command->get_name().size() + 4);
  for (const CLI::App* command : commands) {
    // The summary is limited to the room right of the column, so each command takes one line.
    out << Entry(command->get_name(), Summary(command->get_description(), width - column), column, width);
  }
  out << "\nOptions:\n";
  OptionList(out, app, width);
  out << '\n'
      << tools::Wrapped("A command's options: " + program + " COMMAND --help, or " + program +
                     " help COMMAND. Exit statuses, environment and examples: man " + program +
                     ", and the user guide, /usr/share/doc/vesk7t/user-guide.html.",
                 width)
      << '\n';
  return out.str();
}

std::string CommandHelp(const CLI::App& command, const std::string& program, std::size_t width) {
  std::ostringstream out;
  out << "Usage: " << CommandUsage(command, program) << '\n'
      << tools::Wrapped(command.get_description(), width) << "\n\nOptions:\n";
  OptionList(out, command, width);
  return out.str();
}

}  // namespace cli
