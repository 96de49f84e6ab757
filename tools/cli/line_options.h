#pragma once
// The options that choose and set the PC side of the line, shared by every
// command that talks to a module: -p/--port, -b/--baud, --parity, --timeout,
// and --detect (with --margin) to search for the module's setting instead;
// --trace to see the line's traffic.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/line_search.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/port_argument.h"

namespace cli {

// The environment's defaults for -p/--port, -b/--baud and --parity: an
// option given wins.
inline constexpr const char* kPortVariable = "VESK7T_PORT";
inline constexpr const char* kBaudVariable = "VESK7T_BAUD";
inline constexpr const char* kParityVariable = "VESK7T_PARITY";

// Whether a command needs its port named, or may, when none is, take the
// only free one (reading commands: see port_guess.h).
enum class PortChoice { kNamed, kOnlyFreeWhenNone };

struct LineArguments {
  std::string port;
  PortChoice portChoice = PortChoice::kNamed;
  std::string baud;    // empty: not given (VESK7T_BAUD, else 9600)
  std::string parity;  // empty: not given (VESK7T_PARITY, else none)
  std::string timeout = "1000";
  bool detect = false;
  bool trace = false;
  std::uint32_t marginMs = static_cast<std::uint32_t>(kDefaultSearchMargin.count());
};

// A check for an option that takes a whole number from `low` to `high`,
// `what` the number counts ("milliseconds"): anything else is refused with
// the range in words, which main reports as an invalid value (status 2).
CLI::Validator WholeNumberWithin(std::uint32_t low, std::uint32_t high, const std::string& what);

// The port -p/--port names, else VESK7T_PORT; a bad one is refused naming
// whichever gave it. With neither, and kOnlyFreeWhenNone, the only free one
// (GuessPort).
PortArgument CheckPort(const std::string& text, PortChoice choice = PortChoice::kNamed);

// Registers the options on `command`; their texts land in `arguments`.
// --detect excludes -b/--parity; --margin needs --detect.
void AddLineOptions(CLI::App& command, LineArguments& arguments, PortChoice choice = PortChoice::kNamed);

// -p/--port alone, for a command that sets the line itself.
void AddPortOption(CLI::App& command, std::string& port, PortChoice choice = PortChoice::kNamed);

// --margin MS of the search for the module's setting (detect, --detect).
CLI::Option* AddMarginOption(CLI::App& command, std::uint32_t& marginMs);

// --trace: every frame sent and received on stderr (see line_trace.h).
CLI::Option* AddTraceOption(CLI::App& command, bool& trace);

// -b/--baud and --parity with their environment defaults, for a command
// that only listens (monitor).
void AddBaudAndParityOptions(CLI::App& command, LineArguments& arguments);

// The same without -p/--port (-b/--baud, --parity, --timeout, --detect,
// --margin), for a command that names its ports otherwise.
void AddLineSettingOptions(CLI::App& command, LineArguments& arguments);

// The checked options; Failure(kInvalidValue) naming the option otherwise.
struct CheckedLine {
  PortArgument port;
  LineOptions line;
  bool detect = false;
  std::chrono::milliseconds margin = kDefaultSearchMargin;
  // What chose the rate, for a module that does not answer there: "from
  // -b/--baud", "from VESK7T_BAUD" or "the default"; empty with --detect.
  std::string rateFrom{};
};
// `portName` names the port in a refusal for a command that names its
// ports otherwise than by -p (provision's PORT); empty: CheckPort's names.
CheckedLine CheckLineArguments(const LineArguments& arguments, std::string_view portName = {});

// Only the line's settings (baud, parity, timeout); `port` is left empty.
LineOptions CheckLineSettings(const LineArguments& arguments);

// The answer to the first request on `link` (AnswerTo); a module that does
// not answer gets the hint to try --detect, and what chose the rate.
Answer FirstAnswerTo(const CheckedLine& checked, ModuleLink& link, const Frame& request);

// The link to the module, set as the options say; with --detect set where
// the search found the module answering (said on stderr), with the record it
// answered there, so that a command need not ask for it again.
// Failure(kNotFound) when --detect finds nothing.
struct OpenedLine {
  std::unique_ptr<ModuleLink> link;
  std::optional<Found> found;  // with --detect
  Json port;                   // PortJson of the port, looked up once
};
OpenedLine OpenLine(const CheckedLine& checked);

}  // namespace cli
