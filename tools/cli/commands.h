#pragma once
// The subcommands. Each Add...Command registers its subcommand and its
// options on `app` and returns what runs it once it has been chosen. A
// runner prints its result on stdout and throws Failure for anything else.

#include <functional>

#include <CLI/CLI.hpp>

namespace cli {

using Runner = std::function<void()>;

Runner AddPortsCommand(CLI::App& app);
Runner AddReadCommand(CLI::App& app);
Runner AddWriteCommand(CLI::App& app);
Runner AddExportCommand(CLI::App& app);
Runner AddImportCommand(CLI::App& app);
Runner AddDecodeCommand(CLI::App& app);
Runner AddDetectCommand(CLI::App& app);
Runner AddProvisionCommand(CLI::App& app);

}  // namespace cli
