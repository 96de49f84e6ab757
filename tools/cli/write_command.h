#pragma once
// write and import: a record goes to the module, its answer must echo it, and
// a read-back must find it held.

#include <map>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/line_options.h"
#include "tools/cli/parameters.h"
#include "tools/cli/subcommand.h"

namespace cli {

struct WriteArguments : JsonArguments {
  LineArguments line;
  std::map<const frames::Field*, std::string> values;  // the parameter options given, as given
  bool dryRun = false;
  bool noVerify = false;
};

// Checks every value, then reads the module, changes only what was given,
// writes, checks the echo and reads back. Failure(kUsage) when no value is
// given; Failure(kInvalidValue) for a value refused, before the port is opened.
void RunWrite(const WriteArguments& args);

Runner AddWriteCommand(CLI::App& app);

struct ImportArguments : JsonArguments {
  LineArguments line;
  std::string file;  // the profile; "-": stdin
  bool noVerify = false;
};

// Reads the profile, then writes it to the module and verifies it as
// RunWrite does.
void RunImport(const ImportArguments& args);

Runner AddImportCommand(CLI::App& app);

}  // namespace cli
