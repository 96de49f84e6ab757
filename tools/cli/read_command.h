#pragma once
// read and export: one Read All, printed or kept as a profile.

#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/line_options.h"
#include "tools/cli/subcommand.h"

namespace cli {

struct ReadArguments : JsonArguments {
  LineArguments line;
};

// Reads the module and prints its record (--json: its profile with "port").
void RunRead(const ReadArguments& args);

Runner AddReadCommand(CLI::App& app);

// --json: the profile is JSON already; a failure is its object on stdout too.
struct ExportArguments : JsonArguments {
  LineArguments line;
  std::string output;  // -o/--output; empty or "-": stdout
};

// Reads the module and writes its profile to stdout or `output`.
void RunExport(const ExportArguments& args);

Runner AddExportCommand(CLI::App& app);

}  // namespace cli
