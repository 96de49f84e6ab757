#pragma once
// ports: every serial port there is, with what the system knows of it and
// whether it can be opened now.

#include <CLI/CLI.hpp>

#include "tools/cli/subcommand.h"

namespace cli {

struct PortsArguments : JsonArguments {};

// Lists the ports on stdout (a port directory that was ignored, and why, on
// stderr).
void RunPorts(const PortsArguments& args);

Runner AddPortsCommand(CLI::App& app);

}  // namespace cli
