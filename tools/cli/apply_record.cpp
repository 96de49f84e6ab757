/*
 * Decides whether a record goes to the module, keeps the record it replaces, writes the new one,
 * and reports the result as JSON or as text. ApplyRecord fills an Applied in order: before and
 * after, then changed, then the backup's file, then the write's outcome. AppliedJson, AppliedText
 * and InterruptedState only read that Applied afterwards. An outcome exists only once a write was
 * tried, and AppliedText expects one whenever the record changed outside a dry run.
 */
#include "tools/cli/apply_record.h"

#include <sstream>

#include "tools/cli/failure_report.h"
#include "tools/cli/hex.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_setting.h"
#include "tools/cli/profile.h"
#include "tools/cli/output.h"

namespace cli {

std::vector<Change> Applied::Changes() const { return cli::Changes(before, after); }

void ApplyRecord(ModuleLink& link, const PortArgument& portArgument, const Json& portFacts,
                 const Payload& before, const Payload& after, const ApplyChoices& choices,
                 Applied& applied) {
  const std::string& port = portArgument.text;
  // Reset first, so an Applied passed in again carries no backup file or outcome from an earlier
  // module.
  applied = Applied{};
  applied.before = before;
  applied.after = after;
  // The module's memory takes a limited number of writes: a record it holds
  // already is not written again.
  applied.changed = choices.force || before != after;
  // A dry run still reports in changed whether a write is due, but it makes no backup and sends
  // nothing.
  if (!applied.changed || choices.dryRun) return;
  // Placed before the backup and the write, so a stop request seen here leaves neither a kept file
  // nor a written module.
  StopIfInterrupted(port, "not written");
  if (choices.backup != nullptr) {
    SetStep(kStepKeepingBackup);
    // Keep throws when the record cannot be kept, so the write below is reached only with a backup
    // made or none asked for. backupFile is set before the write, so a caller that catches a
    // failed write still knows where the record went.
    applied.backupFile = choices.backup->Keep(before, portArgument, portFacts);
    if (choices.sayWhereKept) {
      Say(port + ": the record it held is kept in " + applied.backupFile + "; to undo the write: " +
          UndoCommand(portArgument, applied.backupFile));
    }
  }
  // The outcome is emplaced before WriteRecord runs and is passed by reference, so whatever the
  // write reaches stays in applied even if it throws.
  WriteRecord(link, after, choices.verify, applied.outcome.emplace());
}

Json AppliedJson(const Applied& applied) {
  Json result;
  result["changed"] = applied.changed;
  result["written"] = applied.Written();
  if (applied.outcome) {
    result["verified"] = applied.outcome->verified;
    if (applied.outcome->interrupted) result["interrupted"] = true;
    result["from_now_on"] = SettingJson(applied.outcome->lineNow);
  }
  result["changes"] = ChangesJson(applied.Changes());
  // before and after are shown only when a write was due, while changes is always present and is
  // empty when nothing differs.
  if (applied.changed) {
    result["before"] = ProfileOf(applied.before);
    result["after"] = ProfileOf(applied.after);
  }
  if (!applied.backupFile.empty()) result["backup"] = applied.backupFile;
  // The frame a write of after would send, in hex, given even for a dry run or an unchanged
  // record.
  result["request"] = HexText(EncodeFrame(frames::kCommandWrite, applied.after));
  result["profile"] = ProfileOf(applied.after);
  return result;
}

std::string InterruptedState(const Applied& applied) {
  return applied.Written() ? "written, not verified" : "not written";
}

std::string AppliedText(const std::string& port, const Applied& applied, bool dryRun) {
  std::ostringstream text;
  PrintChanges(text, applied.Changes());
  if (!applied.changed) {
    text << port
         << (dryRun ? ": already holds this record: nothing would be written\n"
                    : ": already holds this record: nothing written\n");
    return text.str();
  }
  if (dryRun) {
    text << "request: " << HexText(EncodeFrame(frames::kCommandWrite, applied.after)) << '\n'
         << port << ": dry run: nothing written\n";
    return text.str();
  }
  // Reached only when changed is set outside a dry run, where ApplyRecord emplaced the outcome
  // before writing.
  const WriteOutcome& outcome = *applied.outcome;
  text << port
       << (outcome.verified      ? ": written and verified\n"
           : outcome.interrupted ? ": written, not verified\n"
                                 : ": written (not read back)\n");
  if (outcome.lineMoved) {
    text << port << ": from now on the module answers at " << SettingText(outcome.lineNow) << '\n';
  }
  return text.str();
}

}  // namespace cli
