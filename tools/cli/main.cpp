// vesk7t-cli: reads, writes, verifies, backs up and decodes Vesk_7T modules
// from the command line. Results on stdout, diagnostics on stderr, and an
// exit status that says what happened.

#include <iostream>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/stop_requests.h"
#include "tools/cli/commands.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/full_help.h"
#include "tools/cli/interruption.h"
#include "tools/cli/output.h"
#include "vesk_version.h"

namespace {

constexpr const char* kName = "vesk7t-cli";

void Say(const std::string& message) { std::cerr << kName << ": " << message << '\n'; }

int Fail(cli::ExitStatus status, const std::string& message) {
  Say(message);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Reads, writes, verifies, backs up and decodes the settings of a Vesk_7T radio module "
      "over a serial port.",
      kName);
  std::string version = vesk::VersionText(kName);
  if (version.ends_with('\n')) version.pop_back();  // CLI11 ends the line itself
  app.set_version_flag("--version", version);
  app.require_subcommand(1, 1);
  app.fallthrough(false);
  const std::string footer =
      cli::ExitStatusHelp() +
      "\n\nExamples:\n"
      "  vesk7t-cli ports\n\n"
      "  vesk7t-cli read -p COM33\n\n"
      "  vesk7t-cli write -p /dev/ttyUSB0 --freq 868.5 --power 5\n\n"
      "  vesk7t-cli export -p COM33 -o module.json\n\n"
      "  vesk7t-cli import -p COM33 module.json\n\n"
      "  vesk7t-cli detect -p COM33\n\n"
      "  vesk7t-cli read -p COM33 --detect --json\n\n"
      "  vesk7t-cli provision --profile field.json --node-from 100 COM33 COM34 COM35\n\n"
      "  vesk7t-cli decode AF AF 00 00 AF 80 02 0E 00 00 00 00 00 00 00 00 00 00 00 00 00 00 9D 0D 0A\n"
      "\nRun 'vesk7t-cli COMMAND --help' for the options of one command.";
  app.footer(footer);

  const std::vector<cli::Runner> runners = cli::AddCommands(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The tool's own --help shows every command with its options (and so
    // does its man page, made from it); a command's --help shows that command.
    if (dynamic_cast<const CLI::CallForHelp*>(&e) != nullptr && app.get_subcommands().empty()) {
      std::cout << cli::FullHelp(app, footer);
      return 0;
    }
    // --version ends the parse as an "error" of status 0.
    if (e.get_exit_code() == 0) return app.exit(e);
    return Fail(cli::ExitStatus::kUsage, std::string(e.what()) + "\nTry 'vesk7t-cli --help'.");
  }

  // A reader that has gone (| head) fails a write to stdout instead of
  // ending the tool with modules written and never reported.
  platform::IgnoreBrokenPipes();
  cli::ExitStatus status = cli::ExitStatus::kSuccess;
  try {
    for (const cli::Runner& runner : runners) {
      if (runner.command->parsed()) runner.run();
    }
  } catch (const cli::Failure& f) {
    Say(f.what());
    status = f.Status();
  } catch (const std::exception& e) {
    Say(std::string("unexpected failure: ") + e.what());
    status = cli::ExitStatus::kUsage;
  }
  // A stop request cut the run short even where the command could finish
  // what was under way: the status says so.
  if (cli::Interrupted() && !cli::StopRequestsExpected() && status != cli::ExitStatus::kInterrupted) {
    Say(cli::InterruptionText());
    status = cli::ExitStatus::kInterrupted;
  }
  if (const std::string failure = cli::StdoutFailure(); !failure.empty()) {
    Say("cannot write to standard output (" + failure + "): the results went to standard error");
    if (status == cli::ExitStatus::kSuccess) status = cli::ExitStatus::kUsage;
  }
  return static_cast<int>(status);
}
