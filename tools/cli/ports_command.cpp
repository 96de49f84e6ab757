// ports: every serial port there is, with what the system knows of it and
// whether it can be opened now.

#include <iostream>
#include <memory>

#include "tools/cli/commands.h"

namespace cli {

Runner AddPortsCommand(CLI::App& app) {
  struct Arguments {
    bool json = false;
  };
  auto args = std::make_shared<Arguments>();
  CLI::App* command = app.add_subcommand("ports", "List every serial port and whether it is free.");
  command->add_flag("--json", args->json, "print one JSON array");
  return [args] {};
}

}  // namespace cli
