#pragma once
// The emulator's command line.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frames/default_settings.h"
#include "frames/frames.h"
#include "tools/module_model/faults.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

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

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What each exit status means, as --help ends with them and the man page
// lists them.
struct ExitStatusText {
  int status;
  const char* meaning;
};
inline constexpr std::array<ExitStatusText, 3> kExitStatusTexts = {{
    {0, "stopped by a signal"},
    {kExitFailure, "the port cannot be served"},
    {kExitUsage, "a bad command line"},
}};

// What the module does, in paragraphs: the start of --help and the man
// page's DESCRIPTION.
std::string_view About();

// A coded parameter's values and the code each stands for, as --help's
// "Code tables:" and the man page list them.
struct CodeTable {
  std::string option;  // "--bw"
  std::string text;    // "bandwidth (kHz): 7.8 = code 0, ..."
};
std::vector<CodeTable> CodeTables();

// An option as --help names it: "--port N", "--split[=MS]", "--tap".
std::string OptionName(const CLI::Option& option);

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  Options options;
  std::string text;  // what to print: the help, the version, or the error
};

// Declares every option on `app`, their values landing in `options`: what
// ParseCommandLine parses, and what the shell completion scripts and the man
// page are made from.
void DescribeOptions(CLI::App& app, Options& options);

// Reads the options; never exits or prints.
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace emulator
