#pragma once
// The subcommands. Each Add...Command registers its subcommand and its
// options on `app` and returns what runs it once it has been chosen.

#include <CLI/CLI.hpp>

#include "tools/cli/subcommand.h"

namespace cli {

Runner AddPortsCommand(CLI::App& app);
Runner AddReadCommand(CLI::App& app);
Runner AddWriteCommand(CLI::App& app);
Runner AddExportCommand(CLI::App& app);
Runner AddImportCommand(CLI::App& app);
Runner AddDecodeCommand(CLI::App& app);
Runner AddDetectCommand(CLI::App& app);
Runner AddProvisionCommand(CLI::App& app);

}  // namespace cli
