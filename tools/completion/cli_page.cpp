// vesk7t-cli's man page parts, from its commands' option lists, its exit
// statuses and the field table (see man_page.h).

#include "frames/default_settings.h"
#include "frames/field_text.h"
#include "frames/fields.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/help.h"
#include "tools/cli/profile.h"
#include "tools/completion/man_page.h"
#include "tools/completion/roff.h"

namespace completion {

namespace {

bool IsHelp(const CLI::Option& option) {
  return option.get_lnames() == std::vector<std::string>{"help"};
}

// One entry per option: its name as typed on a line of its own, then its
// description.
std::string OptionList(const CLI::App& app, bool withHelp) {
  std::string out;
  for (const CLI::Option* option : app.get_options()) {
    if (IsHelp(*option) && !withHelp) continue;
    out += RoffEntry(RoffStyled(cli::HelpName(*option)), Roff(option->get_description()));
  }
  return out;
}

std::string Synopsis(const CLI::App& app) {
  std::string out;
  for (const CLI::App* command : app.get_subcommands({})) {
    out += (out.empty() ? "" : ".br\n") + RoffStyled(cli::CommandUsage(*command, app.get_name())) + "\n";
  }
  return out;
}

// Each command under its usage, its options as its --help lists them (the
// help every command has is said once, among the program's own).
std::string Options(const CLI::App& app) {
  std::string out;
  for (const CLI::App* command : app.get_subcommands({})) {
    out += ".SS \"" + Roff(cli::CommandUsage(*command, app.get_name())) + "\"\n" +
           Roff(command->get_description()) + "\n" + OptionList(*command, false);
  }
  out += ".SS \"" + Roff(app.get_name()) + " [OPTIONS]\"\n" + OptionList(app, true);
  return out;
}

std::string ExitStatuses() {
  std::string out;
  for (const cli::ExitStatusText& text : cli::kExitStatusTexts) {
    out += ".TP\n.B " + std::to_string(static_cast<int>(text.status)) + "\n" + Roff(text.meaning) + "\n";
  }
  return out;
}

std::string ProfileKeys() {
  const auto key = [](std::string_view name) { return "\\fB" + Roff(name) + "\\fR"; };
  std::string out = RoffEntry(key("format"), "always \"" + Roff(cli::kProfileFormat) + "\"") +
                    RoffEntry(key("version"), std::to_string(cli::kProfileVersion));
  for (const frames::Field& field : frames::kFields) {
    out += RoffEntry(key(field.key),
                     Roff(frames::OptionHelp(field)) + " (" + RoffStyled(field.option) + ")");
    if (field.kind == frames::FieldKind::kFrequency) {
      out += RoffEntry(key(cli::kFrequencyCodeKey),
                       "the frequency's exact 24\\-bit code, beside its MHz value");
    }
  }
  return out;
}

std::string DefaultProfile() {
  return ".RS\n.nf\n" + Roff(cli::ProfileOf(EncodePayload(kDefaultSettings)).dump(2)) + "\n.fi\n.RE\n";
}

}  // namespace

ManParts CliPageParts(const CLI::App& app) {
  return {
      {"synopsis", Synopsis(app)},     {"options", Options(app)},     {"exit statuses", ExitStatuses()},
      {"profile keys", ProfileKeys()}, {"profile", DefaultProfile()},
  };
}

}  // namespace completion
