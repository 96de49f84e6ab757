/*
 * Runs the write and import commands, which differ only in the record they want: write changes the
 * given fields of the record read from the module, import takes a profile's record whole. Each
 * builds WriteChoices from its flags, then Apply opens the line, reads the current record, hands
 * it and the wanted record to ApplyRecord and prints the result as JSON or text. A stop request
 * surfaces as Interruption, carrying whether the module was written.
 */
#include "tools/cli/write_command.h"

#include <functional>
#include <optional>

#include "frames/field_text.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_options.h"
#include "tools/cli/line_search.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/output.h"
#include "tools/cli/profile.h"
#include "tools/cli/profile_argument.h"
#include "tools/cli/record_output.h"
#include "tools/cli/apply_record.h"
#include "tools/cli/backup.h"
#include "tools/cli/port_argument.h"

namespace cli {

namespace {

// Whether and how the record is to be written, as the options say; the
// backup's place made ready unless nothing will be written.
struct WriteChoices {
  ApplyChoices apply;
  std::optional<Backup> backup;
};
// `profile`: the profile being imported, which the backup must not replace.
WriteChoices ChoicesOf(bool force, bool dryRun, bool noVerify, const BackupArguments& backup,
                       const std::string& profile = "") {
  WriteChoices choices;
  choices.apply.force = force;
  choices.apply.dryRun = dryRun;
  choices.apply.verify = !noVerify;
  // A dry run writes nothing, so no backup place is prepared and apply.backup stays unset in
  // Apply.
  if (!dryRun) {
    SetStep(kStepKeepingBackup);
    choices.backup = Backup::Prepare(backup, profile);
  }
  return choices;
}

// Opens the line and reads the module (with --detect, the search's Read All
// is the read), then writes `wanted` when it must, and prints the result.
// Once the result is out, Failure(kInterrupted) when a stop request kept the
// echo or the read-back from being awaited.
void Apply(const CheckedLine& checked, const std::function<Payload(const Payload&)>& wanted,
           const WriteChoices& choices, bool json) {
  const std::string& port = checked.port.text;
  OpenedLine opened;
  Applied applied;
  try {
    opened = OpenLine(checked);
    ModuleLink& link = *opened.link;
    SetStep(kStepReading);
    const Payload before =
        opened.found ? opened.found->payload : FirstAnswerTo(checked, link, ReadRequest()).payload;
    Learn({{"before", ProfileOf(before)}});
    ApplyChoices apply = choices.apply;
    // The backup goes by pointer into choices, which outlives the ApplyRecord call.
    if (choices.backup) apply.backup = &*choices.backup;
    // The handler below reads applied after a failure, as far as ApplyRecord got.
    ApplyRecord(link, checked.port, opened.port, before, wanted(before), apply, applied);
  } catch (const Failure& failure) {
    // The backup file is recorded even when the write fails afterwards.
    if (!applied.backupFile.empty()) Learn({{"backup", applied.backupFile}});
    // Stopped wherever it was: what matters is whether the module was written.
    if (failure.Status() == ExitStatus::kInterrupted)
      throw Interruption(port, InterruptedState(applied));
    // Any other failure goes on as thrown.
    throw;
  }
  // The JSON result starts from the opened port's object, adds the setting --detect found when
  // there was one, then what was applied.
  if (json) {
    Json result = opened.port;
    if (opened.found) result.update(SettingJson(opened.found->setting));
    result.update(AppliedJson(applied));
    PrintJson(result);
  } else {
    PrintResult(AppliedText(port, applied, choices.apply.dryRun));
  }
  if (applied.outcome && applied.outcome->interrupted)
    throw Interruption(port, InterruptedState(applied));
}

// Shared by write and import so both take the same --force and --no-verify flags.
void AddWriteChoiceOptions(CLI::App& command, bool& force, bool& noVerify) {
  command.add_flag("--force", force,
                   "write even when the module holds this record already (else nothing is sent but "
                   "the read)");
  command.add_flag("--no-verify", noVerify, "do not read the record back after writing");
}

}  // namespace

void RunWrite(const WriteArguments& args) {
  // The line arguments are checked first, so a bad port or setting is refused before the values
  // are looked at.
  const CheckedLine checked = CheckLineArguments(args.line);
  if (args.values.empty()) {
    throw Failure(ExitStatus::kUsage,
                  "write: nothing to change: give at least one parameter option "
                  "(see vesk7t-cli write --help)");
  }
  // Every value is checked before the port is opened.
  Payload scratch{};
  // Applied to a zero record only so that SetFromOption refuses a bad value now; the real change
  // is made later on the module's own record.
  for (const auto& [parameter, text] : args.values) SetFromOption(*parameter, text, scratch);

  const WriteChoices choices = ChoicesOf(args.force, args.dryRun, args.noVerify, args.backup);
  Apply(
      checked,
      [&args](const Payload& held) {
        // args is captured by reference, which holds as Apply calls this before RunWrite returns;
        // only the given fields change in the held record.
        Payload wanted = held;
        for (const auto& [parameter, text] : args.values) SetFromOption(*parameter, text, wanted);
        return wanted;
      },
      choices, args.json);
}

Runner AddWriteCommand(CLI::App& app) {
  Subcommand<WriteArguments> command(
      app, "write",
      "Change the given parameters: read the module's record and change only what was given. "
      "When the module holds that record already, nothing is written; else the record it held is "
      "kept as a profile (see --backup), the new one written, its echo checked, and it is read "
      "back and compared. When the module's own baud "
      "rate or parity changes, the echo comes at the old setting and the read-back is made at the "
      "new one, the setting to use from now on.");
  AddLineOptions(command.app, command.args->line);

  // One option per table field; &field points into frames::kFields, so the map key stays valid,
  // and a repeated option keeps its last value as the map holds one per field.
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
  AddWriteChoiceOptions(command.app, command.args->force, command.args->noVerify);
  AddBackupOptions(command.app, command.args->backup, true);
  command.AddJsonFlag();
  return command.Runs(RunWrite);
}

void RunImport(const ImportArguments& args) {
  const CheckedLine checked = CheckLineArguments(args.line);
  SetStep(kStepReadingProfile);
  // The profile is read before Apply opens the line, so a bad profile fails without touching the
  // port.
  const ImportedProfile profile = ReadProfile(args.file);
  for (const std::string& note : profile.notes) Say("note: " + note);

  const WriteChoices choices = ChoicesOf(args.force, args.dryRun, args.noVerify, args.backup, args.file);
  // The held record is ignored: the profile's record is wanted whole.
  Apply(
      checked, [&profile](const Payload&) { return profile.payload; }, choices, args.json);
}

Runner AddImportCommand(CLI::App& app) {
  Subcommand<ImportArguments> command(
      app, "import",
      "Write a profile (JSON, as export writes it) to the module and verify it as write does (at "
      "the profile's module baud rate and parity when they differ from the line's). The module is "
      "read first: when it holds the profile already nothing is written, else the record it held "
      "is kept (see --backup). A kept record is put back with import.");
  AddLineOptions(command.app, command.args->line);
  AddProfileArgument(command.app, "file", command.args->file, "the profile; - reads stdin");
  command.app.add_flag("--dry-run", command.args->dryRun,
                       "read the module, print what would change and the write request in hex; "
                       "write nothing");
  AddWriteChoiceOptions(command.app, command.args->force, command.args->noVerify);
  AddBackupOptions(command.app, command.args->backup, true);
  command.AddJsonFlag();
  return command.Runs(RunImport);
}

}  // namespace cli
