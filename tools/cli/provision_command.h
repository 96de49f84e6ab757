#pragma once
// provision: one profile written to many modules at once and verified on
// each. Every port has its own thread and its own link, so the line of each
// module, not the number of modules, sets the time; a module that fails
// never stops the others.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/cli/backup.h"
#include "tools/cli/line_options.h"
#include "tools/cli/subcommand.h"

namespace cli {

struct ProvisionArguments : JsonArguments {
  LineArguments line;  // its port unused: `ports` names them
  std::string profile;
  std::optional<std::string> nodeFrom;  // --node-from N
  std::vector<std::string> ports;
  bool dryRun = false;
  bool force = false;
  BackupArguments backup;  // --backup-dir, --no-backup
};

// Writes the profile to every port in parallel (not to a module that holds
// it already) and prints a result line per port, then a summary. Failure with the status of the first failing port
// named (kInterrupted after a stop request).
void RunProvision(const ProvisionArguments& args);

Runner AddProvisionCommand(CLI::App& app);

}  // namespace cli
