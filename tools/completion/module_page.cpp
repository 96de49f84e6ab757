// vesk7t-module's man page parts, from its option list (see man_page.h).

#include "tools/completion/man_page.h"
#include "tools/completion/roff.h"
#include "tools/emulator/options.h"

namespace completion {

namespace {

// The options in their groups, as --help lists them: each name as typed on
// a line of its own, then its description.
std::string Options(const CLI::App& app) {
  std::string out;
  for (const std::string& group : app.get_groups()) {
    out += ".SS \"" + Roff(group) + "\"\n";
    for (const CLI::Option* option : app.get_options()) {
      if (option->get_group() != group) continue;
      out += RoffEntry(RoffStyled(emulator::OptionName(*option)), Roff(option->get_description()));
    }
  }
  return out;
}

std::string CodeTables() {
  std::string out;
  for (const emulator::CodeTable& table : emulator::CodeTables()) {
    out += RoffEntry(RoffStyled(table.option), Roff(table.text));
  }
  return out;
}

std::string ExitStatuses() {
  std::string out;
  for (const emulator::ExitStatusText& text : emulator::kExitStatusTexts) {
    out += ".TP\n.B " + std::to_string(text.status) + "\n" + Roff(text.meaning) + "\n";
  }
  return out;
}

}  // namespace

ManParts ModulePageParts(const CLI::App& app) {
  return {
      {"description", RoffParagraphs(emulator::About())},
      {"options", Options(app)},
      {"code tables", CodeTables()},
      {"exit statuses", ExitStatuses()},
  };
}

}  // namespace completion
