// vesk7t-completion: writes, at build time, what is made from the programs'
// own option lists and field table, so that none of it can drift from them:
//   vesk7t-completion bash|zsh|fish vesk7t-cli|vesk7t-module   a completion script
//   vesk7t-completion man vesk7t-cli                            help2man include text:
//     every command with its options, as its --help shows them, the exit
//     statuses and the profile keys
// to stdout, or to the file named third.
// Not installed.

#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "frames/default_settings.h"
#include "frames/field_text.h"
#include "frames/fields.h"
#include "tools/cli/commands.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/help.h"
#include "tools/cli/profile.h"
#include "tools/completion/completion.h"
#include "tools/emulator/options.h"

namespace {

// Man page text: a backslash or a leading dot or quote would be read as roff.
std::string Roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// PROFILE: the keys of a profile, from the field table, and one as export writes it.
std::string ProfileSection() {
  std::string out =
      "[PROFILE]\n"
      "A profile is a JSON object, as \\fBexport\\fR writes it and \\fBimport\\fR and "
      "\\fBprovision\\fR take it: every key below, in this order, and no other (\"port\", "
      "\"device\", \"by_id\", \"usb_serial\", \"comment\", \"baud\" and \"parity\" are ignored). "
      "A code outside its table is kept as {\"code\": N}.\n"
      ".TP\n.B format\nalways \"" +
      std::string(cli::kProfileFormat) + "\"\n.TP\n.B version\n" + std::to_string(cli::kProfileVersion) +
      "\n";
  for (const frames::Field& field : frames::kFields) {
    out += ".TP\n.B " + std::string(field.key) + "\n" + Roff(frames::OptionHelp(field)) + " (\\fB" +
           Roff(field.option) + "\\fR)\n";
    if (field.kind == frames::FieldKind::kFrequency) {
      out += ".TP\n.B " + std::string(cli::kFrequencyCodeKey) +
             "\nthe frequency's exact 24\\-bit code, beside its MHz value\n";
    }
  }
  out += ".PP\nThe profile of a module with the default settings:\n.PP\n.nf\n.RS\n";
  out += Roff(cli::ProfileOf(EncodePayload(kDefaultSettings)).dump(2)) + "\n";
  out += ".RE\n.fi\n";
  return out;
}

// OPTIONS: each command, its usage and its options, named as its --help
// names them; the page's reader gets them whole, not as help2man reads them.
std::string OptionsSection(const CLI::App& app) {
  // It replaces what help2man would read from --help, which names the
  // commands only.
  std::string out = "[=OPTIONS]\n";
  for (const CLI::App* command : app.get_subcommands({})) {
    out += ".SS \"" + Roff(cli::CommandUsage(*command, app.get_name())) + "\"\n" +
           Roff(command->get_description()) + "\n";
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_lnames() == std::vector<std::string>{"help"}) continue;
      out += ".TP\n.B \"" + Roff(cli::HelpName(*option)) + "\"\n" + Roff(option->get_description()) + "\n";
    }
  }
  // The program's own options, and the help every command has.
  out += ".SS \"" + app.get_name() + " [OPTIONS]\"\n";
  for (const CLI::Option* option : app.get_options()) {
    out += ".TP\n.B \"" + Roff(cli::HelpName(*option)) + "\"\n" + Roff(option->get_description()) + "\n";
  }
  return out;
}

std::string ExitStatusSection() {
  std::string out = "[EXIT STATUS]\n";
  for (const cli::ExitStatusText& text : cli::kExitStatusTexts) {
    out += ".TP\n.B " + std::to_string(static_cast<int>(text.status)) + "\n" + Roff(text.meaning) + "\n";
  }
  out += ".PP\nWith \\fB\\-\\-json\\fR a failure is one JSON object too: exit_code, status, step, message.\n";
  return out;
}

int Usage() {
  std::cerr << "usage: vesk7t-completion bash|zsh|fish vesk7t-cli|vesk7t-module [FILE]\n"
               "       vesk7t-completion man vesk7t-cli [FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return Usage();
  const std::string_view what = argv[1];
  const std::string_view program = argv[2];

  CLI::App app("", std::string(program));
  emulator::Options options;
  if (program == "vesk7t-cli") {
    // As main.cpp declares the program itself; its commands are the library's.
    app.set_version_flag("--version")->description("show the version and exit");
    app.set_help_flag("-h,--help", "show this help and exit");  // as MainHelp says
    (void)cli::AddCommands(app);
  } else if (program == "vesk7t-module") {
    emulator::DescribeOptions(app, options);
  } else {
    return Usage();
  }
  const completion::Program described = completion::Describe(app, program == "vesk7t-cli");
  std::string text;
  if (what == "bash") {
    text = completion::BashScript(described);
  } else if (what == "zsh") {
    text = completion::ZshScript(described);
  } else if (what == "fish") {
    text = completion::FishScript(described);
  } else if (what == "man") {
    // vesk7t-module's page needs none: its code tables come with its --help.
    if (program != "vesk7t-cli") return Usage();
    text = OptionsSection(app) + "\n" + ExitStatusSection() + "\n" + ProfileSection();
  } else {
    return Usage();
  }
  if (argc == 3) {
    std::cout << text;
    return std::cout.flush() ? 0 : 1;
  }
  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::cerr << "vesk7t-completion: cannot write " << argv[3] << '\n';
    return 1;
  }
  return 0;
}
