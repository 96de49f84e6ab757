#pragma once
// The emulator's command line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "frames/default_settings.h"
#include "frames/frames.h"
#include "tools/module_model/faults.h"

namespace CLI {
class App;
}

namespace emulator {

struct Options {
  std::optional<std::uint32_t> port;  // none: the first free from COM200
  // How many independent modules to serve, each on its own port.
  std::uint32_t count = 1;
  // A second port per module carrying a copy of its line in both directions.
  bool tap = false;
  std::string portDirectory;  // "": the per-user port directory
  // The line speed the answers are paced at; none: the module's own UART
  // rate, which follows its record's McuBaudRate.
  std::optional<std::uint32_t> baud;
  // Answer at whatever speed the port set, as if the line always matched.
  bool anyRate = false;
  // Bytes that come at a speed other than the module's are noise to it; with
  // this it sends some noise back, as a mismatched UART does, else nothing.
  bool garbageOnMismatch = false;
  Payload initial = EncodePayload(kDefaultSettings);  // the parameters the module starts with
  module_model::Faults faults;
  std::chrono::milliseconds splitPause{200};
  std::chrono::milliseconds delay{0};
  std::uint32_t seed = 1;
  bool verbose = false;
};

inline constexpr std::uint32_t kMaxCount = 64;

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  Options options;
  std::string text;  // what to print: the help, the version, or the error
};

// Declares every option on `app`, their values landing in `options`: what
// ParseCommandLine parses, and what the shell completion scripts are made from.
void DescribeOptions(CLI::App& app, Options& options);

// Reads the options; never exits or prints.
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace emulator
