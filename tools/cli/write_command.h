#pragma once
// write and import: a record goes to the module, its answer must echo it, and
// a read-back must find it held.

#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/backup.h"
#include "tools/cli/line_options.h"
#include "tools/cli/parameters.h"
#include "tools/cli/subcommand.h"

namespace cli {

struct WriteArguments : JsonArguments {
  LineArguments line;
  std::map<const frames::Field*, std::string> values;  // the parameter options given, as given
  bool dryRun = false;
  bool force = false;
  bool noVerify = false;
  BackupArguments backup;
};

// Checks every value, then reads the module, changes only what was given,
// and unless the module holds that record already keeps the record it
// held (see Backup), writes, checks the echo and reads back. Failure(kUsage) when no value is
// given; Failure(kInvalidValue) for a value refused, before the port is opened.
void RunWrite(const WriteArguments& args);

Runner AddWriteCommand(CLI::App& app);

struct ImportArguments : JsonArguments {
  LineArguments line;
  std::string file;  // the profile; "-": stdin
  bool dryRun = false;
  bool force = false;
  bool noVerify = false;
  BackupArguments backup;
};

// Reads the profile, then writes it to the module and verifies it as
// RunWrite does: not when the module holds it already.
void RunImport(const ImportArguments& args);

Runner AddImportCommand(CLI::App& app);

}  // namespace cli
