// vesk7t-cli: reads, writes, verifies, backs up and decodes Vesk_7T modules
// from the command line. Results on stdout, diagnostics on stderr, and an
// exit status that says what happened.

#include <algorithm>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/stop_requests.h"
#include "tools/cli/commands.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/help.h"
#include "tools/cli/interruption.h"
#include "tools/cli/output.h"
#include "tools/cli/command_order.h"
#include "tools/text/closest_name.h"
#include "vesk_version.h"

namespace {

constexpr const char* kName = "vesk7t-cli";
// Its --json prints JSON Lines: a failure, one of the parse too, is one line more.
constexpr const char* kJsonLinesCommand = "monitor";

// With --json a failure is one object on stdout too, unless a result is
// out already (provision's array, a write interrupted after its result);
// after JSON Lines (monitor) it is one line more.
int Fail(cli::ExitStatus status, const std::string& message, bool json) {
  cli::Say(message);
  if (json && (!cli::ResultPrinted() || cli::JsonLines())) {
    cli::PrintJson(cli::FailureJson(status, message));
  }
  return static_cast<int>(status);
}

std::vector<std::string> CommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

// The long options of `command`, as typed ("--power").
std::vector<std::string> LongOptions(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options({})) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// The options of every command that take the word after them as their
// value, as typed ("-p", "--port"): that word is never the command.
std::vector<std::string> ValueOptions(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) {
    for (const CLI::Option* option : command->get_options({})) {
      // The words CLI11 takes whatever they are; none for a flag.
      if (option->get_items_expected_min() == 0) continue;
      for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
      for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
  }
  return names;
}

// The command `name` of `app`; nullptr when it has none of that name.
const CLI::App* CommandNamed(const CLI::App& app, const std::string& name) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->get_name() == name) return command;
  }
  return nullptr;
}

// The short options of `command`, as typed ("-p").
std::vector<std::string> ShortOptions(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options({})) {
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

bool Among(const std::string& name, const std::vector<std::string>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether `word` is an option `command` does not know, and the one meant:
// "--powr" for --power, "-power" (CLI11 would take it for -p ower), "-V"
// for the one long option that starts with its letter. nullopt for a known
// option, an option with its value attached ("-pCOM5") and a word that is
// no option ("-" for stdin).
struct Unknown {
  std::string name;
  std::optional<std::string> meant;
};
std::optional<Unknown> UnknownOption(const std::string& word, const CLI::App& command) {
  if (word.size() < 2 || word[0] != '-') return std::nullopt;
  const std::vector<std::string> longs = LongOptions(command);
  const std::string name = word.substr(0, word.find('='));
  if (word.starts_with("--")) {
    if (Among(name, longs)) return std::nullopt;
    return Unknown{name, tools::ClosestName(name, longs)};
  }
  if (Among("-" + name, longs)) return Unknown{name, "-" + name};
  if (Among(word.substr(0, 2), ShortOptions(command))) return std::nullopt;
  std::optional<std::string> meant;
  for (const std::string& option : longs) {
    if (word.size() == 2 && std::tolower(static_cast<unsigned char>(option[2])) ==
                                std::tolower(static_cast<unsigned char>(word[1]))) {
      if (meant) return Unknown{word, std::nullopt};  // two start so: no guess
      meant = option;
    }
  }
  return Unknown{word, meant ? meant : tools::ClosestName(name, longs)};
}

// The first unknown option among the words of `command` in `args` from
// `from`, as its message; the words the value options take are passed over.
std::optional<std::string> FirstUnknownOption(const CLI::App& command, const std::string& commandName,
                                              const std::vector<std::string>& args, std::size_t from,
                                              const std::vector<std::string>& valueOptions) {
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (Among(a, valueOptions)) {
      ++i;
      continue;
    }
    const std::optional<Unknown> unknown = UnknownOption(a, command);
    if (!unknown) continue;
    const std::string see = commandName.empty() ? "vesk7t-cli --help" : "vesk7t-cli " + commandName + " --help";
    return (commandName.empty() ? "" : commandName + ": ") + "unknown option '" + unknown->name + "'" +
           (unknown->meant ? ": did you mean '" + *unknown->meant + "'?" : " (see " + see + ")");
  }
  return std::nullopt;
}

// A long option typed with one dash ("-power"), which CLI11 would read as a
// short option with its value attached: found before the parse, which might
// otherwise take it.
std::optional<std::string> LongOptionWithOneDash(const CLI::App& app, const std::vector<std::string>& args,
                                                 const std::vector<std::string>& valueOptions) {
  const std::size_t at = cli::CommandWord(args, valueOptions);
  if (at == args.size() || !Among(args[at], CommandNames(app))) return std::nullopt;
  const CLI::App& command = *app.get_subcommand(args[at]);
  const std::vector<std::string> longs = LongOptions(command);
  for (std::size_t i = at + 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (Among(a, valueOptions)) {
      ++i;
      continue;
    }
    if (a.size() > 2 && a[0] == '-' && a[1] != '-' && Among("-" + a.substr(0, a.find('=')), longs)) {
      return FirstUnknownOption(command, args[at], args, i, valueOptions);
    }
  }
  return std::nullopt;
}

// What a parse error means in the words of someone who mistyped: an unknown
// command or option with the name meant; nullopt when it is no such error.
std::optional<std::string> MistypedName(const CLI::App& app, const std::vector<std::string>& args,
                                        const std::vector<std::string>& valueOptions) {
  const std::vector<std::string> commands = CommandNames(app);
  const std::size_t at = cli::CommandWord(args, valueOptions);
  // No command: the options given are the tool's own (--version, --help).
  if (at == args.size()) return FirstUnknownOption(app, "", args, 1, valueOptions);
  const std::string& command = args[at];
  if (std::find(commands.begin(), commands.end(), command) == commands.end()) {
    if (const std::optional<std::string> meant = tools::ClosestName(command, commands)) {
      return "unknown command '" + command + "': did you mean '" + *meant + "'?";
    }
    return "unknown command '" + command + "' (the commands: see vesk7t-cli --help)";
  }
  return FirstUnknownOption(*app.get_subcommand(command), command, args, at + 1, valueOptions);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Reads, writes, verifies, backs up and decodes the settings of a Vesk_7T radio module "
      "over a serial port.",
      kName);
  std::string version = vesk::VersionText(kName);
  if (version.ends_with('\n')) version.pop_back();  // CLI11 ends the line itself
  app.set_version_flag("--version", version)->description("show the version and exit");
  app.require_subcommand(1, 1);
  app.fallthrough(false);

  const std::vector<cli::Runner> runners = cli::AddCommands(app);

  // Options given before the command go after it: `-p COM5 read` is `read -p COM5`.
  const std::vector<std::string> valueOptions = ValueOptions(app);
  std::vector<std::string> given(argv, argv + argc);
  // `help` and `help COMMAND` are the --help of the tool and of the command;
  // `help` of no command is refused as that word alone would be.
  if (given.size() >= 2 && given.size() <= 3 && given[1] == "help") {
    if (given.size() == 2) {
      std::cout << cli::MainHelp(app, cli::HelpWidth());
      return 0;
    }
    if (const CLI::App* command = CommandNamed(app, given[2])) {
      std::cout << cli::CommandHelp(*command, kName, cli::HelpWidth());
      return 0;
    }
    given.erase(given.begin() + 1);
  }
  std::vector<std::string> args = cli::CommandFirst(given, CommandNames(app), valueOptions);
  const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
  if (const std::size_t at = cli::CommandWord(args, valueOptions);
      json && at < args.size() && args[at] == kJsonLinesCommand) {
    cli::PrintJsonLines();
  }
  if (const std::optional<std::string> mistyped = LongOptionWithOneDash(app, args, valueOptions)) {
    return Fail(cli::ExitStatus::kUsage, *mistyped, json);
  }
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);  // CLI11 takes them last first
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const std::size_t at = cli::CommandWord(args, valueOptions);
    const CLI::App* command = at < args.size() ? CommandNamed(app, args[at]) : nullptr;
    if (dynamic_cast<const CLI::CallForHelp*>(&e) != nullptr) {
      std::cout << (command == nullptr ? cli::MainHelp(app, cli::HelpWidth())
                                       : cli::CommandHelp(*command, kName, cli::HelpWidth()));
      return 0;
    }
    // --version ends the parse as an "error" of status 0.
    if (e.get_exit_code() == 0) return app.exit(e);
    // A mistyped name explains whatever CLI11 made of it (an option missing,
    // a word too many).
    if (const std::optional<std::string> mistyped = MistypedName(app, args, valueOptions)) {
      return Fail(cli::ExitStatus::kUsage, *mistyped, json);
    }
    // A number out of its range (WholeNumberWithin): CLI11's text names the option.
    if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) {
      return Fail(cli::ExitStatus::kInvalidValue, e.what(), json);
    }
    // One line, as every diagnostic: CLI11's text carries the words given.
    const std::string help = std::string(kName) + (command == nullptr ? "" : " " + command->get_name());
    return Fail(cli::ExitStatus::kUsage, std::string(e.what()) + " (see " + help + " --help)", json);
  }

  // A reader that has gone (| head) fails a write to stdout instead of
  // ending the tool with modules written and never reported.
  platform::IgnoreBrokenPipes();
  cli::ExitStatus status = cli::ExitStatus::kSuccess;
  std::string message;
  try {
    for (const cli::Runner& runner : runners) {
      if (runner.command->parsed()) runner.run();
    }
  } catch (const cli::Failure& f) {
    message = f.what();
    status = f.Status();
  } catch (const std::exception& e) {
    message = std::string("unexpected failure: ") + e.what();
    status = cli::ExitStatus::kUsage;
  }
  // A stop request cut the run short even where the command could finish
  // what was under way: the status says so.
  if (cli::Interrupted() && !cli::StopRequestsExpected() && status != cli::ExitStatus::kInterrupted) {
    if (!message.empty()) cli::Say(message);
    message = cli::InterruptionText();
    status = cli::ExitStatus::kInterrupted;
  }
  if (status != cli::ExitStatus::kSuccess) Fail(status, message, json);
  if (const std::string failure = cli::StdoutFailure(); !failure.empty()) {
    cli::Say("cannot write to standard output (" + failure + "): the results went to standard error");
    if (status == cli::ExitStatus::kSuccess) status = cli::ExitStatus::kUsage;
  }
  return static_cast<int>(status);
}
