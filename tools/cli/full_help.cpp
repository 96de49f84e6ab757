/*
 * Builds a single help page in plain text: the usage line, each command with its description, the
 * top-level options, and then a section per command. Each section has a usage line naming its
 * required options, followed by every option of that command except --help. Names and descriptions
 * are aligned by padding every name to a fixed 24-column field.
 */
#include "tools/cli/full_help.h"

#include <algorithm>
#include <sstream>

namespace cli {

namespace {

constexpr std::size_t kNameWidth = 24;

// "  -p, --port PORT       the module's port ..."
void PrintOption(std::ostream& out, const CLI::Option& option) {
  std::string name;
  // Short names come first, then long ones, all joined by commas, giving "-p, --port".
  for (const std::string& s : option.get_snames()) name += (name.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames()) name += (name.empty() ? "--" : ", --") + l;
  // An option with neither short nor long names is positional, so its plain name is shown instead.
  if (name.empty()) name = option.get_name();  // a positional argument
  // The value's type name is appended only for options that take a value, so flags show their
  // names alone.
  if (option.get_type_size() != 0 && !option.get_type_name().empty()) {
    name += " " + option.get_type_name();
  }
  out << "  " << name;
  // A name shorter than 24 is padded to 24, so a 10-character name gets 14 spaces; a name of 24 or
  // more gets one space and the description shifts right.
  out << std::string(name.size() < kNameWidth ? kNameWidth - name.size() : 1, ' ')
      << option.get_description() << '\n';
}

}  // namespace

std::string FullHelp(CLI::App& app, const std::string& footer) {
  std::ostringstream out;
  out << "Usage: " << app.get_name() << " COMMAND [OPTIONS]\n" << app.get_description() << "\n\n";
  out << "Commands:\n";
  for (const CLI::App* command : app.get_subcommands({})) {
    const std::string name = command->get_name();
    out << "  " << name << std::string(name.size() < kNameWidth ? kNameWidth - name.size() : 1, ' ')
        << command->get_description() << '\n';
  }
  out << "\nOptions:\n";
  for (const CLI::Option* option : app.get_options()) PrintOption(out, *option);
  for (CLI::App* command : app.get_subcommands({})) {
    std::string usage = app.get_name() + " " + command->get_name();
    for (const CLI::Option* option : command->get_options()) {
      // Only required options appear in the usage line, each by its first short name if it has
      // one, else its first long name.
      if (!option->get_required()) continue;
      usage += ' ';
      if (!option->get_snames().empty()) {
        usage += "-" + option->get_snames().front() + " ";
      } else if (!option->get_lnames().empty()) {
        usage += "--" + option->get_lnames().front() + " ";
      }
      usage += option->get_type_name();
    }
    out << '\n' << usage << ":\n  " << command->get_description() << "\n\n";
    for (const CLI::Option* option : command->get_options()) {
      // Each command's own --help option is left out of its section.
      if (option->get_lnames() != std::vector<std::string>{"help"}) PrintOption(out, *option);
    }
  }
  out << '\n' << footer << '\n';
  return out.str();
}

}  // namespace cli
