#pragma once
// The emulator's command line.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "frames/ModuleSettings.h"
#include "frames/default_settings.h"
#include "tools/model/faults.h"

namespace emulator {

struct Options {
  std::optional<std::uint32_t> port;       // none: the first free from COM200
  std::string portDirectory;               // "": the per-user port directory
  std::uint32_t baud = 9600;               // line speed the answers are paced at
  ModuleSettings initial = kDefaultSettings;  // the parameters the module starts with
  tools::Faults faults;
  std::chrono::milliseconds splitPause{200};
  std::chrono::milliseconds delay{0};
  std::uint32_t seed = 1;
  bool verbose = false;
};

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  Options options;
  std::string text;  // what to print: the help, the version, or the error
};

// Reads the options; never exits or prints.
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace emulator
