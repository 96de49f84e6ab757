#pragma once
// A record for a module that has just been read: written only when the
// module does not hold it already byte for byte (or when forced), the record
// it replaces kept first. Shared by write, import and provision.

#include <optional>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "tools/cli/backup.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/parameters.h"
#include "tools/cli/record_output.h"
#include "tools/cli/write_record.h"

namespace cli {

struct ApplyChoices {
  bool force = false;              // write even a record the module holds already
  bool dryRun = false;             // decide, send nothing
  bool verify = true;              // read the record back after writing
  const Backup* backup = nullptr;  // where the replaced record is kept; none: not kept
  bool sayWhereKept = true;        // name the backup's file on stderr as soon as it is made
};

struct Applied {
  Payload before{};                     // what the module held
  Payload after{};                      // what it is to hold
  bool changed = false;                 // a write was due (with dryRun: would be)
  std::optional<WriteOutcome> outcome;  // once a write was tried: what it got, filled as it goes
  std::string backupFile;               // where `before` was kept, when it was
  std::vector<Change> Changes() const;
  // The write went out whole, however it ended.
  bool Written() const { return outcome && outcome->written; }
};

// Writes `after` to the module on `link` (see WriteRecord) unless it holds
// it already (`before`, just read) or `choices` say otherwise; `port` names
// it in messages, and with `portFacts` (PortJson, looked up when the line
// opened) in the backup. The record replaced is kept first: when that fails,
// Failure(kPortFailed) and nothing is sent. `applied` is filled as it goes,
// so that a caller that catches a failure of the write still knows where
// the record was kept.
void ApplyRecord(ModuleLink& link, const PortArgument& port, const Json& portFacts, const Payload& before,
                 const Payload& after, const ApplyChoices& choices, Applied& applied);

// "changed", "written", "verified", "interrupted", "from_now_on", "changes",
// "before" and "after" (when changed), "backup", "request" and "profile"
// (the record to hold).
Json AppliedJson(const Applied& applied);

// What the module got when a stop request ended the work on it: "written,
// not verified" once the write went out, else "not written".
std::string InterruptedState(const Applied& applied);

// The result in words, one line each: what changes, then
// "<port>: already holds this record: nothing written", "<port>: written
// and verified", ...
std::string AppliedText(const std::string& port, const Applied& applied, bool dryRun);

}  // namespace cli
