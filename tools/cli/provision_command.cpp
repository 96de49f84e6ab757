/*
 * Writes one profile to many modules in parallel. RunProvision does all checking first: port
 * arguments, repeated ports, the profile, the node ids and the backup place. Only then does it
 * start one jthread per port running ProvisionOne, which sets that port's node id in its own copy
 * of the payload, opens the line, reads the current record and hands both to ApplyRecord. Each
 * worker prints its result line under a mutex as it finishes and stores its PortResult at its own
 * index, so the summary and JSON keep the naming order. After the joins come the counts and the
 * exit status.
 */
#include "tools/cli/provision_command.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "frames/fields.h"
#include "frames/value_limits.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_options.h"
#include "tools/cli/line_setting.h"
#include "tools/cli/output.h"
#include "tools/cli/parameters.h"
#include "tools/cli/port_argument.h"
#include "tools/cli/profile.h"
#include "tools/cli/profile_argument.h"
#include "tools/cli/shown_text.h"
#include "tools/cli/whole_number.h"
#include "tools/cli/apply_record.h"
#include "tools/cli/backup.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/write_record.h"

namespace cli {

namespace {

// One worker's outcome. Status starts as success; applied is filled once the module's current
// record has been read.
struct PortResult {
  std::string port;  // as named
  Json portJson;     // the port, its device and adapter
  std::uint16_t nodeId = 0;
  ExitStatus status = ExitStatus::kSuccess;
  std::string error;               // the failure's message
  std::optional<Applied> applied;  // once the module was read
  LineSetting lineNow;             // succeeded: the setting the module answers at from now on
};

// The node ids the modules get: N, N+1, ... for --node-from N; else the
// profile's own for each. Refused unless the last of them is a node id.
std::vector<std::uint16_t> NodeIds(const std::optional<std::string>& from, const Payload& profile,
                                   std::size_t count) {
  // Without --node-from, every module gets the profile's own node id.
  if (!from) return std::vector<std::uint16_t>(count, frames::NodeIdOf(profile));
  // The first id is capped so the last one, first + count − 1, stays within kNodeIdMax: with 3
  // ports, N may be at most kNodeIdMax − 2, giving N, N+1 and N+2.
  const std::uint32_t highestFirst = frames::kNodeIdMax - static_cast<std::uint32_t>(count - 1);
  const std::optional<std::uint32_t> first = WholeNumber(*from);
  if (!first || *first > highestFirst) {
    throw Failure(ExitStatus::kInvalidValue,
                  "--node-from: " + Quoted(*from) + " is not allowed: with " + std::to_string(count) +
                      (count == 1 ? " port" : " ports") + " give a whole number from 0 to " +
                      std::to_string(highestFirst) + " (node ids end at " +
                      std::to_string(frames::kNodeIdMax) + ")");
  }
  std::vector<std::uint16_t> ids;
  // Ids rise by one per port, in the order the ports were named.
  for (std::size_t i = 0; i < count; ++i) ids.push_back(static_cast<std::uint16_t>(*first + i));
  return ids;
}

// Every port named once: two names of one port are refused before any is opened.
void RefuseRepeatedPorts(const std::vector<CheckedLine>& lines) {
  std::map<std::string, const PortArgument*> seen;
  for (const CheckedLine& line : lines) {
    const PortArgument& port = line.port;
    // Keys are PortIdentity values, so "COM5", "5" and the device behind them collide even though
    // their texts differ.
    const auto [at, added] = seen.emplace(PortIdentity(port), &port);
    if (added) continue;
    const std::string& before = at->second->text;
    // The message names the earlier spelling when it differs, as in "the port 5 is named twice
    // (also as COM5)".
    throw Failure(ExitStatus::kInvalidValue,
                  "the port " + port.text + " is named twice" +
                      (before == port.text ? std::string() : " (also as " + before + ")") +
                      ": give each port once");
  }
}

// One module: its own link, the search for its line settings when asked, the
// write and the read-back.
PortResult ProvisionOne(const CheckedLine& line, Payload payload, std::uint16_t nodeId,
                        const ApplyChoices& choices) {
  PortResult result;
  result.port = line.port.text;
  // The port facts are taken before opening, so a port that fails still reports its device and
  // adapter.
  result.portJson = PortJson(line.port);
  result.nodeId = nodeId;
  // A stop request: no module is started any more, and each says what it got.
  const auto interrupted = [&result](const std::string& state) {
    result.status = ExitStatus::kInterrupted;
    result.error = Interruption(result.port, state).what();
  };
  // Checked before the port is opened, so a stop request leaves later modules untouched and
  // reported as not started.
  if (Interrupted()) {
    interrupted("not started");
    return result;
  }
  try {
    // The payload parameter is this worker's own copy, so setting the node id here cannot affect
    // other ports.
    frames::SetNodeId(payload, nodeId);
    const OpenedLine opened = OpenLine(line);
    ModuleLink& link = *opened.link;
    // When OpenLine already holds the module's answer, that payload is the current record;
    // otherwise one read request is sent to get it.
    const Payload before =
        opened.found ? opened.found->payload : FirstAnswerTo(line, link, ReadRequest()).payload;
    // Emplaced before ApplyRecord, so if it throws, the catch below can still tell from the
    // partial Applied whether the write went out.
    result.applied.emplace();
    ApplyRecord(link, line.port, opened.port, before, payload, choices, *result.applied);
    // When ApplyRecord leaves no outcome, the link's current setting is reported instead.
    result.lineNow = result.applied->outcome ? result.applied->outcome->lineNow : link.Line();
    if (result.applied->outcome && result.applied->outcome->interrupted) {
      interrupted(InterruptedState(*result.applied));
    }
  } catch (const Failure& failure) {
    // The failure's status and message are kept, and an interruption then rewrites the message
    // with what the module got.
    result.status = failure.Status();
    result.error = failure.what();
    // Stopped wherever it was: what matters is whether the module was written.
    if (failure.Status() == ExitStatus::kInterrupted) {
      interrupted(result.applied ? InterruptedState(*result.applied) : "not written");
    }
  } catch (const std::exception& e) {
    // Any other exception becomes a usage failure, prefixed with the port as given.
    result.status = ExitStatus::kUsage;
    result.error = line.port.text + ": unexpected failure: " + e.what();
  }
  return result;
}

// The labels of the fields that differ: "power, node id".
std::string ChangedLabels(const Applied& applied) {
  std::string labels;
  for (const Change& c : applied.Changes()) {
    labels += std::string(labels.empty() ? "" : ", ") + std::string(c.parameter->label);
  }
  return labels.empty() ? "nothing differs" : labels;
}

std::string ResultLine(const PortResult& r, bool dryRun) {
  std::string line = r.port + "  node " + std::to_string(r.nodeId) + "  ";
  // A success has passed through the emplace in ProvisionOne, so applied is set here.
  if (r.status == ExitStatus::kSuccess) {
    const Applied& applied = *r.applied;
    if (!applied.changed) {
      return line + (dryRun ? "already holds this record: nothing would be written"
                            : "already holds this record: nothing written");
    }
    if (dryRun) return line + "would be written: " + ChangedLabels(applied);
    // The outcome is read only for a real write that changed something; the two returns above
    // cover the other cases.
    const WriteOutcome& outcome = *applied.outcome;
    return line + "verified" +
           (outcome.lineMoved ? ", from now on at " + SettingText(outcome.lineNow) : "");
  }
  // A failure line gives the status reason, its number and the message.
  return line + std::string(StatusReason(r.status)) + " (" + std::to_string(static_cast<int>(r.status)) +
         "): " + r.error;
}

// Per port: its facts, node_id, verified (written and read back, or found
// holding the record), exit_code, message (and error, the same), from_now_on, then what was applied;
// a port that failed says whether its write went out.
Json ResultsJson(const std::vector<PortResult>& results, bool dryRun) {
  Json array = Json::array();
  for (const PortResult& r : results) {
    const bool succeeded = r.status == ExitStatus::kSuccess;
    // The record starts from the port facts, and update then adds or overwrites keys on top of
    // them.
    Json result = r.portJson;
    result.update({{"node_id", r.nodeId},
                   {"verified", succeeded && !dryRun},
                   {"exit_code", static_cast<int>(r.status)},
                   {"message", succeeded ? Json(nullptr) : Json(ShownMessage(r.error))},
                   // "error" as before "message" was: the same text.
                   {"error", succeeded ? Json(nullptr) : Json(ShownMessage(r.error))},
                   {"from_now_on", succeeded ? SettingJson(r.lineNow) : Json(nullptr)}});
    if (!succeeded) {
      // What the module holds now is unknown: whether the write went out,
      // and where its old record went.
      const bool written = r.applied && r.applied->Written();
      // Both keys carry the same flag: whether the write went out before the failure.
      result.update({{"changed", written}, {"written", written}});
      if (r.applied && !r.applied->backupFile.empty()) result["backup"] = r.applied->backupFile;
    } else if (r.applied) {
      // On success, the applied fields are merged in without from_now_on and verified, which are
      // set above for provision, and without request and profile.
      Json applied = AppliedJson(*r.applied);
      applied.erase("from_now_on");
      applied.erase("verified");
      applied.erase("request");
      applied.erase("profile");
      result.update(applied);
    }
    array.push_back(std::move(result));
  }
  return array;
}

}  // namespace

void RunProvision(const ProvisionArguments& args) {
  // Everything is checked before any port is opened.
  std::vector<CheckedLine> lines;
  for (const std::string& port : args.ports) {
    // Each port gets its own copy of the shared line options, checked with "PORT" as the name in
    // messages.
    LineArguments line = args.line;
    line.port = port;
    lines.push_back(CheckLineArguments(line, "PORT"));
  }
  // Repeats are refused before the profile is read, so a duplicated port fails without reading any
  // input.
  RefuseRepeatedPorts(lines);
  SetStep(kStepReadingProfile);
  const ImportedProfile profile = ReadProfile(args.profile);
  SetStep(kStepChecking);
  // Node ids come after the profile, because without --node-from they are the profile's own.
  const std::vector<std::uint16_t> nodeIds = NodeIds(args.nodeFrom, profile.payload, lines.size());
  for (const std::string& note : profile.notes) Say("note: " + note);
  SetStep(kStepKeepingBackup);
  // A dry run prepares no backup, so choices.backup stays null.
  const std::optional<Backup> backup = args.dryRun ? std::nullopt : Backup::Prepare(args.backup);
  ApplyChoices choices;
  choices.force = args.force;
  choices.dryRun = args.dryRun;
  // The pointer is into an optional that lives in this function, which outlasts every worker.
  choices.backup = backup ? &*backup : nullptr;
  choices.sayWhereKept = false;  // once for all, below

  // Sized up front so each worker writes only its own slot, and the final order is the naming
  // order, not the finishing order.
  std::vector<PortResult> results(lines.size());
  std::mutex output;  // one result line at a time
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      workers.emplace_back([&, i] {
        PortResult result = ProvisionOne(lines[i], profile.payload, nodeIds[i], choices);
        // One lock covers both the printed line and storing the result.
        std::lock_guard guard(output);
        if (!args.json) PrintResult(ResultLine(result, args.dryRun) + '\n');
        results[i] = std::move(result);
      });
    }
  }

  const PortResult* firstFailure = nullptr;
  std::string failures;
  std::size_t succeeded = 0;
  std::size_t changed = 0;
  for (const PortResult& r : results) {
    if (r.status == ExitStatus::kSuccess) {
      ++succeeded;
      if (r.applied->changed) ++changed;
      continue;
    }
    // The first failure is taken in naming order, which decides the exit status.
    if (firstFailure == nullptr) firstFailure = &r;
    failures += std::string(failures.empty() ? "" : ", ") + r.port + " (" +
                std::to_string(static_cast<int>(r.status)) + " " + std::string(StatusReason(r.status)) +
                ")";
  }
  const std::string of = std::to_string(succeeded) + " of " + std::to_string(results.size());
  // Successes that needed no write: 5 of 6 succeeded with 3 changed prints "5 of 6 modules
  // verified (2 held the record already)".
  const std::size_t held = succeeded - changed;
  const std::string counted =
      args.dryRun ? of + " modules read, " + std::to_string(changed) + " would be written"
                  : of + " modules verified" +
                        (held == 0 ? "" : " (" + std::to_string(held) + " held the record already)");
  const bool kept = std::any_of(results.begin(), results.end(), [](const PortResult& r) {
    return r.applied && !r.applied->backupFile.empty();
  });
  // A backup file can only exist when backup was prepared; choices.sayWhereKept is false, so this
  // is said once here rather than per module.
  if (kept) Say("the records the writes replaced are kept in " + backup->Place());
  if (args.json) {
    PrintJson(ResultsJson(results, args.dryRun));
  } else {
    PrintResult(counted + (failures.empty() ? "" : "; failed: " + failures) + '\n');
  }
  // The summary once: plain, stdout has it; with --json the failure's line says it.
  const std::string summary = args.json ? ": " + counted : "";
  // An interruption decides the exit status ahead of any port's failure.
  if (Interrupted()) {
    throw Failure(ExitStatus::kInterrupted, "provision: " + InterruptionText() + summary);
  }
  if (firstFailure != nullptr) {
    // With --json, stdout holds only the array, so the counts travel in the failure message
    // instead.
    throw Failure(firstFailure->status, "provision: " + (args.json ? counted + "; " : "") +
                                            "the first failure named: " + firstFailure->error);
  }
}

Runner AddProvisionCommand(CLI::App& app) {
  Subcommand<ProvisionArguments> command(
      app, "provision",
      "Write one profile (JSON, as export writes it) to many modules at once, each on its own port "
      "in parallel, and verify each as write does: a module that holds the record already is not "
      "written, and the record each write replaces is kept (see --backup-dir). One result line per "
      "port as it finishes, then a "
      "summary. The exit status is 0 when every module verified, 130 when a stop signal ended the "
      "run (no module is started and no request sent after it; each module says what it got), "
      "else that of the first failing module in the order the ports were named.");
  AddProfileArgument(command.app, "--profile", command.args->profile,
                     "the profile to write; - reads stdin");
  command.app
      .add_option("--node-from", command.args->nodeFrom,
                  "give the modules node ids N, N+1, ... in the order the ports are named "
                  "(default: the profile's node id for every module)")
      ->type_name("N");
  command.app.add_flag("--dry-run", command.args->dryRun,
                       "read each module and say whether it would be written and what would change; "
                       "write nothing");
  command.app.add_flag("--force", command.args->force,
                       "write even the modules that hold the record already");
  // The backup options fill args.backup, which Backup::Prepare uses before any port is opened.
  AddBackupOptions(command.app, command.args->backup, false);
  command.AddJsonFlag(
      "print one JSON array: per port, in the order named, port, device (with by_id and "
      "usb_serial where known), node_id, verified, exit_code, message (also as error), from_now_on (the line "
      "setting the module answers at), changed, written, changes, before and after (when "
      "changed) and backup");
  AddLineSettingOptions(command.app, command.args->line);
  // At least one port is required; each is later checked, and repeats are refused before anything
  // is opened.
  command.app
      .add_option("ports", command.args->ports,
                  "the modules' ports, each once: COM<n>, <n>, or device paths (/dev/ttyUSB0, "
                  "/dev/serial/by-id/...)")
      ->required()
      ->type_name("PORT...");
  return command.Runs(RunProvision);
}

}  // namespace cli
