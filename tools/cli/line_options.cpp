/*
 * Checks and registers the options that describe the serial line and turns them into the settings
 * used to open it. The Add functions register the port, baud, parity, timeout, --detect, --margin
 * and --trace options with CLI11. CheckLineArguments then resolves each value from the option,
 * else the environment, else a default, and refuses invalid ones with Failure(kInvalidValue)
 * before any port is opened. OpenLine opens the link, running the search first when --detect is
 * set and recording each step for the failure report. FirstAnswerTo adds a baud-rate hint to a
 * no-answer failure.
 */
#include "tools/cli/line_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/line_settings.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/port_guess.h"

#include "tools/cli/exit_status.h"
#include "tools/cli/shown_text.h"
#include "tools/cli/whole_number.h"

namespace cli {

namespace {

// 600000 ms is the longest --timeout allowed, ten minutes.
constexpr std::uint32_t kLongestTimeoutMs = 600'000;
constexpr auto kLongestMarginMs = static_cast<std::uint32_t>(kLongestSearchMargin.count());
// The upper bound on a typed rate; the platform's list of usable rates is checked afterwards.
constexpr std::uint32_t kHighestBaud = 4'000'000;

// Both bounds are inclusive; text that WholeNumber does not accept also gives nullopt.
std::optional<std::uint32_t> NumberWithin(const std::string& text, std::uint32_t low,
                                          std::uint32_t high) {
  const std::optional<std::uint32_t> n = WholeNumber(text);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

// The message names the option or variable the value came from, the value quoted, and what is
// allowed instead.
[[noreturn]] void Refuse(const std::string& option, const std::string& text, const std::string& allowed) {
  throw Failure(ExitStatus::kInvalidValue,
                option + ": " + Quoted(text) + " is not allowed: give " + allowed);
}

std::string Lowered(std::string text) {
  // Each character goes to tolower as unsigned char, since a negative char value is undefined for
  // tolower.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The environment's value of `variable`; nullopt when it is not set or empty.
std::optional<std::string> Environment(const char* variable) {
  const char* value = std::getenv(variable);
  // A variable set to an empty value counts as unset, so the fallback applies.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The option's text, else the environment's, else `fallback`; `name` says
// which gave it, for a refusal.
struct Given {
  std::string text;
  std::string name;
};
Given GivenOrDefault(const std::string& text, const std::string& option, const char* variable,
                     const std::string& fallback) {
  // A non-empty option text always wins and is attributed to the option.
  if (!text.empty()) return {text, option};
  if (const std::optional<std::string> value = Environment(variable)) return {*value, variable};
  // The fallback is attributed to the option, not to the variable.
  return {fallback, option};
}

// "50, 75, ..., 4000000".
std::string RatesText(const std::vector<std::int32_t>& rates) {
  std::string text;
  for (const std::int32_t rate : rates) text += (text.empty() ? "" : ", ") + std::to_string(rate);
  return text;
}

}  // namespace

// CLI11 treats an empty string from a validator as success; any other string is the error shown.
// For --margin this gives "... is not allowed: give milliseconds from 0 to" the longest margin.
CLI::Validator WholeNumberWithin(std::uint32_t low, std::uint32_t high, const std::string& what) {
  // No description: the option's own help says what it takes.
  return CLI::Validator(
      [low, high, what](const std::string& text) -> std::string {
        if (NumberWithin(text, low, high)) return "";
        return Quoted(text) + " is not allowed: give " + what + " from " + std::to_string(low) +
               " to " + std::to_string(high);
      },
      "");
}

PortArgument CheckPort(const std::string& text, PortChoice choice) {
  // Only with kOnlyFreeWhenNone does an empty text mean a guessed port; with kNamed an empty text
  // goes to ParsePortArgument like any other.
  if (text.empty() && choice == PortChoice::kOnlyFreeWhenNone) return GuessPort();
  // CLI11 fills -p/--port from the variable when the option is not given.
  const std::optional<std::string> variable = Environment(kPortVariable);
  // Text equal to the variable's value is taken to have come from the variable, even when the same
  // value was typed on the command line.
  return ParsePortArgument(text, variable && *variable == text ? kPortVariable : "-p/--port");
}

void AddPortOption(CLI::App& command, std::string& port, PortChoice choice) {
  // With kNamed the option is required, and the help leaves out the guess.
  const bool named = choice == PortChoice::kNamed;
  CLI::Option* option =
      command
          .add_option("-p,--port", port,
                      "the module's port: COM<n>, <n>, or a device path (/dev/ttyUSB0, "
                      "/dev/serial/by-id/...), or a device name (ttyUSB0); default $" +
                          std::string(kPortVariable) +
                          (named ? "" : ", else the only free USB serial adapter (or, with none, the "
                                        "only emulated module)"))
          ->envname(kPortVariable)
          ->type_name("PORT");
  // Required only with kNamed; otherwise an empty port is allowed and a port is guessed.
  if (named) option->required();
}

CLI::Option* AddMarginOption(CLI::App& command, std::uint32_t& marginMs) {
  return command
      .add_option("--margin", marginMs,
                  "what each try of the search waits beyond the line time of a Read All and its "
                  "answer, in milliseconds (default " +
                      std::to_string(kDefaultSearchMargin.count()) + "; raise it on a busy machine)")
      ->check(WholeNumberWithin(0, kLongestMarginMs, "milliseconds"))
      ->type_name("MS");
}

CLI::Option* AddTraceOption(CLI::App& command, bool& trace) {
  return command.add_flag("--trace", trace,
                          "show every frame sent (->) and received (<-), and received bytes that "
                          "are no frame, in hex on stderr, each line with the milliseconds since "
                          "the start and the port");
}

void AddLineOptions(CLI::App& command, LineArguments& arguments, PortChoice choice) {
  // The choice is stored so that CheckLineArguments later resolves the port the same way the help
  // describes.
  arguments.portChoice = choice;
  AddPortOption(command, arguments.port, choice);
  AddLineSettingOptions(command, arguments);
}

void AddBaudAndParityOptions(CLI::App& command, LineArguments& arguments) {
  command
      .add_option("-b,--baud", arguments.baud,
                  "the PC side's baud rate (default $" + std::string(kBaudVariable) + ", else 9600)")
      ->type_name("BAUD");
  command
      .add_option("--parity", arguments.parity,
                  "the PC side's parity: none, odd or even (default $" + std::string(kParityVariable) +
                      ", else none)")
      ->type_name("PARITY");
}

void AddLineSettingOptions(CLI::App& command, LineArguments& arguments) {
  // --baud and --parity must be registered before --detect, because its excludes() look them up by
  // name.
  AddBaudAndParityOptions(command, arguments);
  command
      .add_option("--timeout", arguments.timeout,
                  "how long to wait for each answer, in milliseconds (default 1000)")
      ->type_name("MS");
  CLI::Option* detect =
      command
          .add_flag("--detect", arguments.detect,
                    "first find the baud rate and parity the module answers at, as detect does, and "
                    "go on there (not with -b/--parity; exit status 7 when nothing answers)")
          ->excludes(command.get_option("--baud"))
          ->excludes(command.get_option("--parity"));
  // --margin is accepted only together with --detect, since only the search uses it.
  AddMarginOption(command, arguments.marginMs)->needs(detect);
  AddTraceOption(command, arguments.trace);
}

CheckedLine CheckLineArguments(const LineArguments& arguments, std::string_view portName) {
  // A non-empty portName parses the text under that name and skips the guess, whatever the stored
  // PortChoice.
  CheckedLine checked{
      portName.empty() ? CheckPort(arguments.port, arguments.portChoice)
                       : ParsePortArgument(arguments.port, portName),
      CheckLineSettings(arguments)};
  checked.line.port = checked.port.text;
  checked.detect = arguments.detect;
  checked.margin = std::chrono::milliseconds(arguments.marginMs);
  // rateFrom stays empty with --detect, so FirstAnswerTo adds no hint then; otherwise it says
  // where the rate came from, for example "from -b/--baud" or "the default".
  if (!arguments.detect) {
    checked.rateFrom = !arguments.baud.empty()       ? "from -b/--baud"
                       : Environment(kBaudVariable) ? "from " + std::string(kBaudVariable)
                                                    : "the default";
  }
  return checked;
}

LineOptions CheckLineSettings(const LineArguments& arguments) {
  LineOptions line;
  // With --detect the search sets the line: the environment's defaults do not count.
  const Given baudText =
      GivenOrDefault(arguments.baud, "-b/--baud", arguments.detect ? "" : kBaudVariable, "9600");
  const std::optional<std::uint32_t> baud = NumberWithin(baudText.text, 1, kHighestBaud);
  if (!baud) Refuse(baudText.name, baudText.text, "a baud rate such as 9600");
  const std::vector<std::int32_t> usable = platform::UsableBaudRates();
  // An empty list of usable rates skips this check, leaving only the 1 to 4000000 range.
  if (!usable.empty() &&
      std::find(usable.begin(), usable.end(), static_cast<std::int32_t>(*baud)) == usable.end()) {
    throw Failure(ExitStatus::kInvalidValue, baudText.name + ": " + Quoted(baudText.text) +
                                                 " is not a rate the PC side can use: give one of " +
                                                 RatesText(usable));
  }
  line.setting.baud = static_cast<std::int32_t>(*baud);
  const Given parityText =
      GivenOrDefault(arguments.parity, "--parity", arguments.detect ? "" : kParityVariable, "none");
  // Parity names are matched case-insensitively: "EVEN" is lowered to "even" first.
  const std::optional<Parity> parity = platform::ParityNamed(Lowered(parityText.text));
  if (!parity) Refuse(parityText.name, parityText.text, "none, odd or even");
  line.setting.parity = *parity;
  // The timeout is range-checked here rather than by a CLI11 validator; the allowed range is 1 to
  // 600000 ms.
  const std::optional<std::uint32_t> timeout = NumberWithin(arguments.timeout, 1, kLongestTimeoutMs);
  if (!timeout) Refuse("--timeout", arguments.timeout, "milliseconds from 1 to 600000");
  line.timeout = std::chrono::milliseconds(*timeout);
  line.trace = arguments.trace;
  return line;
}

OpenedLine OpenLine(const CheckedLine& checked) {
  OpenedLine opened;
  LineOptions line = checked.line;
  // With --detect the link opens at the first setting of the search order, not at the checked
  // -b/--parity setting.
  if (checked.detect) line.setting = SearchOrder().front();
  SetStep(kStepOpening);
  opened.port = PortJson(checked.port);
  // The port is learned before opening, so a failed open still reports which port it was.
  Learn(opened.port);
  opened.link = OpenModuleLink(checked.port, line);
  if (checked.detect) {
    SetStep(kStepDetecting);
    // The setting found is learned, so a later failure reports the line the search settled on.
    opened.found = DetectLine(*opened.link, checked.margin);
    Learn(SettingJson(opened.found->setting));
  }
  return opened;
}

Answer FirstAnswerTo(const CheckedLine& checked, ModuleLink& link, const Frame& request) {
  try {
    return AnswerTo(link, request);
  } catch (const Failure& failure) {
    // Any other failure, or a no-answer with --detect, is rethrown unchanged.
    if (failure.Status() != ExitStatus::kNoAnswer || checked.rateFrom.empty()) throw;
    // For example, "...; 9600 Bd (the default): is the module at another baud rate? try --detect".
    throw Failure(ExitStatus::kNoAnswer,
                  std::string(failure.what()) + "; " + std::to_string(checked.line.setting.baud) +
                      " Bd (" + checked.rateFrom +
                      "): is the module at another baud rate? try --detect");
  }
}

}  // namespace cli
