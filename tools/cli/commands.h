#pragma once
// The one list of vesk7t-cli's subcommands. Each lives in its own
// *_command.cpp, with a header declaring its arguments, its run function
// (callable directly, as the tests do) and its registration; adding a command
// adds its files and a line to AddCommands.

#include <vector>

#include <CLI/CLI.hpp>

#include "tools/cli/subcommand.h"

namespace cli {

// Registers every subcommand and its options on `app`, in the order --help
// lists them, and returns what runs each once the parse has chosen it.
std::vector<Runner> AddCommands(CLI::App& app);

}  // namespace cli
