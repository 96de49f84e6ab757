#include "tools/cli/write_command.h"

#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "frames/field_text.h"
#include "frames/frame_layout.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/hex.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_options.h"
#include "tools/cli/line_search.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/output.h"
#include "tools/cli/profile.h"
#include "tools/cli/record_output.h"
#include "tools/cli/write_record.h"

namespace cli {

namespace {

// The JSON object of a write, done (`outcome`) or only shown (--dry-run, no
// outcome): the port, the setting --detect found there (`found`, when it
// searched), whether it was written and then verified, the setting to use
// from now on, what changes, the request in hex and the record as a profile.
Json WriteJson(const std::string& port, const std::optional<Found>& found, const WriteOutcome* outcome,
               const std::vector<Change>& changes, const Frame& request, const Payload& payload) {
  Json result;
  result["port"] = port;
  if (found) result.update(SettingJson(found->setting));
  result["written"] = outcome != nullptr;
  if (outcome != nullptr) {
    result["verified"] = outcome->verified;
    if (outcome->interrupted) result["interrupted"] = true;
    result["from_now_on"] = SettingJson(outcome->lineNow);
  }
  result["changes"] = ChangesJson(changes);
  result["request"] = HexText(request);
  result["profile"] = ProfileOf(payload);
  return result;
}

// `found`: the setting --detect found, where the write was made. Once the
// result is out, Failure(kInterrupted) when a stop request kept the
// read-back from being made.
void PrintWritten(const std::string& port, const WriteOutcome& outcome,
                  const std::vector<Change>& changes, const Payload& payload,
                  const std::optional<Found>& found, bool json) {
  if (json) {
    PrintJson(WriteJson(port, found, &outcome, changes, outcome.request, payload));
  } else {
    std::ostringstream text;
    PrintChanges(text, changes);
    text << port
         << (outcome.verified      ? ": written and verified\n"
             : outcome.interrupted ? ": written, not verified\n"
                                   : ": written (not read back)\n");
    if (outcome.lineMoved) {
      text << port << ": from now on the module answers at " << SettingText(outcome.lineNow) << '\n';
    }
    PrintResult(text.str());
  }
  if (outcome.interrupted) throw Interruption(port, "written, not verified");
}

}  // namespace

void RunWrite(const WriteArguments& args) {
  const CheckedLine checked = CheckLineArguments(args.line);
  if (args.values.empty()) {
    throw Failure(ExitStatus::kUsage,
                  "write: nothing to change: give at least one parameter option "
                  "(see vesk7t-cli write --help)");
  }
  // Every value is checked before the port is opened.
  Payload scratch{};
  for (const auto& [parameter, text] : args.values) SetFromOption(*parameter, text, scratch);

  const OpenedLine opened = OpenLine(checked);
  ModuleLink& link = *opened.link;
  // With --detect, the search's Read All is the read.
  const Payload current = opened.found ? opened.found->payload : AnswerTo(link, ReadRequest()).payload;
  Payload wanted = current;
  for (const auto& [parameter, text] : args.values) SetFromOption(*parameter, text, wanted);
  const std::vector<Change> changes = Changes(current, wanted);

  if (args.dryRun) {
    const Frame request = EncodeFrame(frames::kCommandWrite, wanted);
    if (args.json) {
      PrintJson(WriteJson(checked.port.text, opened.found, nullptr, changes, request, wanted));
    } else {
      std::ostringstream text;
      PrintChanges(text, changes);
      if (changes.empty()) text << "nothing would change\n";
      text << "request: " << HexText(request) << '\n';
      PrintResult(text.str());
    }
    return;
  }
  const WriteOutcome outcome = WriteRecord(link, wanted, !args.noVerify);
  PrintWritten(checked.port.text, outcome, changes, wanted, opened.found, args.json);
}

Runner AddWriteCommand(CLI::App& app) {
  Subcommand<WriteArguments> command(
      app, "write",
      "Change the given parameters: read the module's record, change only what was given, write "
      "it, check that the answer echoes it, read it back and compare. When the module's own baud "
      "rate or parity changes, the echo comes at the old setting and the read-back is made at the "
      "new one, the setting to use from now on.");
  AddLineOptions(command.app, command.args->line);

  for (const frames::Field& field : frames::kFields) {
    const std::string option(field.option);
    command.app
        .add_option_function<std::string>(
            option,
            [args = command.args, &field](const std::string& value) { args->values[&field] = value; },
            frames::OptionHelp(field))
        ->type_name("VALUE");
  }
  command.app.add_flag(
      "--dry-run", command.args->dryRun,
      "read the module, print what would change and the write request in hex; write nothing");
  command.app.add_flag("--no-verify", command.args->noVerify,
                       "do not read the record back after writing");
  command.AddJsonFlag();
  return command.Runs(RunWrite);
}

void RunImport(const ImportArguments& args) {
  const CheckedLine checked = CheckLineArguments(args.line);
  const ImportedProfile profile = ReadProfile(args.file);
  for (const std::string& note : profile.notes) std::cerr << "vesk7t-cli: note: " << note << '\n';

  const OpenedLine opened = OpenLine(checked);
  const WriteOutcome outcome = WriteRecord(*opened.link, profile.payload, !args.noVerify);
  PrintWritten(checked.port.text, outcome, {}, profile.payload, opened.found, args.json);
}

Runner AddImportCommand(CLI::App& app) {
  Subcommand<ImportArguments> command(
      app, "import",
      "Write a profile (JSON, as export writes it) to the module and verify it as write does (at "
      "the profile's module baud rate and parity when they differ from the line's). The module is "
      "read first, so that a line that echoes what is sent is not taken for a module.");
  AddLineOptions(command.app, command.args->line);
  command.app.add_option("file", command.args->file, "the profile; - reads stdin")
      ->required()
      ->type_name("FILE");
  command.app.add_flag("--no-verify", command.args->noVerify,
                       "do not read the record back after writing");
  command.AddJsonFlag();
  return command.Runs(RunImport);
}

}  // namespace cli
