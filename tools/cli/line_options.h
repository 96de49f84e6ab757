#pragma once
// The options that choose and set the PC side of the line, shared by every
// command that talks to a module: -p/--port, -b/--baud, --parity, --timeout.

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/module_link.h"
#include "tools/cli/port_argument.h"

namespace cli {

struct LineArguments {
  std::string port;
  std::string baud = "9600";
  std::string parity = "none";
  std::string timeout = "1000";
};

// Registers the options on `command`; their texts land in `arguments`.
void AddLineOptions(CLI::App& command, LineArguments& arguments);

// The same without -p/--port, for a command that names its ports otherwise.
void AddLineSettingOptions(CLI::App& command, LineArguments& arguments);

// The checked options; Failure(kInvalidValue) naming the option otherwise.
struct CheckedLine {
  PortArgument port;
  LineOptions line;
};
CheckedLine CheckLineArguments(const LineArguments& arguments);

// Only the line's settings (baud, parity, timeout); `port` is left empty.
LineOptions CheckLineSettings(const LineArguments& arguments);

}  // namespace cli
