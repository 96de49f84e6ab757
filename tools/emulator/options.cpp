/*
 * Turns the command line into Options with CLI11 and builds the program's help text.
 * DescribeOptions registers every option, each writing into the Options it is given; the parameter
 * options are generated from frames::kFields, so each field gets a value option and, if it is
 * coded or a frequency, a "-code" option as well. HelpFormatter lays the help out as usage with
 * the about text, then one name per option with its description wrapped to 80 columns, and the
 * footer adds the code tables and the exit statuses. ParseCommandLine runs the parse and turns
 * CLI11's help, version and error exceptions into an action and a text. For unknown options or
 * stray words it rescans the arguments to name the word at fault.
 */
#include "tools/emulator/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "frames/field_text.h"
#include "frames/fields.h"
#include "tools/text/closest_name.h"
#include "tools/text/wrapped.h"
#include "vesk_version.h"

namespace emulator {

namespace {

constexpr const char* kProgram = "vesk7t-module";
// Upper bound for a coded field's "-code" option, which stores one byte.
constexpr std::uint32_t kByteMax = std::numeric_limits<std::uint8_t>::max();
// 600'000 ms is ten minutes, the cap for both --delay and --split.
constexpr std::uint32_t kMaxMilliseconds = 600'000;

// Printed in the usage line of the help and returned by About().
constexpr const char* kAbout =
    R"(Emulates the Vesk_7T radio module on a virtual serial port. Publishes the port
as COM<n> in the per-user port directory, prints one line "COM<n> <device>",
and answers read and write requests until stopped (Ctrl-C, SIGTERM). With
--count N it serves N independent modules on N ports, one line for each. With
--tap each module gets a second port, printed as "COM<n> <device> tap", that
carries a copy of its line in both directions for vesk7t-cli monitor.

Like the real module, it listens at its own UART rate (McuBaudRate of its
record, 9600 by default) and takes a request only when the port is set to that
speed; after answering a write that changes McuBaudRate or McuParity, it
answers at the old settings and then listens at the new ones. A
pseudo-terminal carries no parity, so a parity mismatch cannot be modelled:
McuParity is kept and read back, but any parity is heard.
)";

constexpr const char* kPortGroup = "Port";
constexpr const char* kParameterGroup =
    "Parameters the module starts with (as vesk7t-cli write takes them)";
constexpr const char* kFaultGroup = "Faults";
constexpr const char* kOtherGroup = "Other";

// What a parameter option takes, for the help: "--bw VALUE".
const char* ValueName(const frames::Field& field) {
  // A coded field falls out of the switch to the generic "VALUE".
  switch (field.kind) {
    case frames::FieldKind::kFrequency:
      return "MHZ";
    case frames::FieldKind::kNodeId:
    case frames::FieldKind::kNetId:
      return "ID";
    case frames::FieldKind::kCoded:
      break;
  }
  return "VALUE";
}

// The option that takes a field as its code, any code, table or not:
// "--bw-code", "--freq-code". Numbers (node and net id) have none.
std::optional<std::string> CodeOption(const frames::Field& field) {
  // Node and net ids are plain numbers and get no code option; a field whose option is "--bw" gets
  // "--bw-code".
  if (field.kind != frames::FieldKind::kCoded && field.kind != frames::FieldKind::kFrequency) {
    return std::nullopt;
  }
  return std::string(field.option) + "-code";
}

// Numbers are whole and decimal: no sign, no base prefix; leading zeros are
// dropped so that CLI11 does not read them as octal.
const CLI::Validator kDecimal(
    [](std::string& text) {
      // Empty text or any non-digit is refused, so "-5", "+5", "0x10" and "1.5" all fail here,
      // before any range check.
      if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::string("not a whole decimal number: ") + text;
      }
      // At least the last character is always kept: "007" gives find_first_not_of 2 and min(2, 2),
      // leaving "7", while "000" gives npos and min(npos, 2), leaving "0".
      text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
      // In CLI11 an empty string from a validator means the text is accepted.
      return std::string();
    },
    "", "DECIMAL");

// A whole number from `low` to `high`, handed to `set`.
CLI::Option* AddWhole(CLI::App& app, const std::string& name, std::uint32_t low, std::uint32_t high,
                      std::function<void(std::uint32_t)> set) {
  // The transform runs before the range check, so CLI11 converts and checks the text without its
  // leading zeros, and `set` only sees values from low to high.
  return app.add_option_function<std::uint32_t>(name, std::move(set))
      ->transform(kDecimal)
      ->check(CLI::Range(low, high));
}

constexpr std::size_t kHelpColumn = 30;  // "  --module-parity-code CODE" and a space
constexpr std::size_t kHelpWidth = 80;

// Help as the project's other programs give it: usage first, one name per
// option, descriptions wrapped to 80 columns.
class HelpFormatter : public CLI::Formatter {
 public:
  // Descriptions start at column 30 so they line up with the code tables in the footer, which use
  // the same column.
  HelpFormatter() { column_width(kHelpColumn); }

  // The usage line is followed at once by the about text.
  std::string make_usage(const CLI::App*, std::string name) const override {
    return "Usage: " + name + " [OPTION]...\n" + kAbout + "\n";
  }
  std::string make_group(std::string group, bool positional,
                         std::vector<const CLI::Option*> options) const override {
    std::string out = group + ":\n";
    for (const CLI::Option* option : options) out += make_option(option, positional);
    return out;
  }
  // Together with the empty make_option_opts below, this prints "--port N" once, in the form
  // OptionName gives, instead of CLI11's own name and type layout.
  std::string make_option_name(const CLI::Option* option, bool) const override {
    return OptionName(*option);
  }
  std::string make_option_opts(const CLI::Option*) const override { return ""; }
  std::string make_option_desc(const CLI::Option* option) const override {
    // Descriptions wrap to 50 columns, the width left after the 30-column name.
    return tools::Wrapped(option->get_description(), kHelpWidth - kHelpColumn);
  }
};

// The code each value of a coded parameter stands for, for its -code option:
// "  --bw   bandwidth (kHz): 7.8 = code 0, ...", wrapped beside the option's
// name as the options are.
std::string CodeTablesHelp() {
  std::string out = "Code tables:\n";
  const std::string indent(kHelpColumn, ' ');
  // Each table's option name is padded to the help column; the first wrapped line of its text goes
  // beside it and the later lines are indented to the same column.
  for (const CodeTable& table : CodeTables()) {
    std::string name = "  " + table.option;
    name.resize(kHelpColumn, ' ');
    std::istringstream lines(tools::Wrapped(table.text, kHelpWidth - kHelpColumn));
    bool first = true;
    for (std::string line; std::getline(lines, line); first = false) {
      out += (first ? name : indent) + line + "\n";
    }
  }
  return out;
}

// As vesk7t-cli lists its own.
std::string ExitStatusHelp() {
  std::string out = "Exit status:\n";
  // Listed in the order of kExitStatusTexts.
  for (const ExitStatusText& text : kExitStatusTexts) {
    out += "  " + std::to_string(text.status) + "  " + text.meaning + "\n";
  }
  return out;
}

}  // namespace

std::string_view About() { return kAbout; }

std::vector<CodeTable> CodeTables() {
  std::vector<CodeTable> tables;
  // Only coded fields get a table; frequency and id fields are left out.
  for (const frames::Field& field : frames::kFields) {
    if (field.kind != frames::FieldKind::kCoded) continue;
    // A table of codes (the spreading factor) has no unit to name.
    const std::string unit(field.form == frames::ValueForm::kCode ? "" : field.table->Unit());
    // The text reads as label, the unit in parentheses when there is one, then the codes, e.g.
    // "bandwidth (kHz): 7.8 = code 0, ...".
    tables.push_back({std::string(field.option), std::string(field.label) +
                                                     (unit.empty() ? "" : " (" + unit + ")") + ": " +
                                                     frames::CodeTableText(field)});
  }
  return tables;
}

std::string OptionName(const CLI::Option& option) {
  const std::string name = option.get_name();  // a flag's {default} is not shown
  const std::string& text = option.get_option_text();
  // An empty option text (a plain flag like --tap) gives the bare name; text that starts with '['
  // is joined without a space, as in "--split[=MS]", and anything else gets a space, as in "--port
  // N".
  if (text.empty() || text.front() == '[') return name + text;  // --split[=MS]
  return name + " " + text;
}

void DescribeOptions(CLI::App& app, Options& o) {
  // The formatter and footer are set before any option is added.
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(CodeTablesHelp() + "\n" + ExitStatusHelp());

  AddWhole(app, "--port", 1, 255, [&o](std::uint32_t n) { o.port = n; })
      ->option_text("N")
      ->description(
          "serve as COM<N> (1 to 255); default: the first free number from COM200 up. With "
          "--count, the first module's port")
      ->group(kPortGroup);
  AddWhole(app, "--count", 1, kMaxCount, [&o](std::uint32_t n) { o.count = n; })
      ->option_text("N")
      ->description(
          "serve N independent modules (1 to 64, default 1), each on its own port with its own "
          "record, line, pacing and faults, all starting from these options. After the first "
          "port, each module takes the next free number above the one before, so a number "
          "that is taken is skipped and the block has a gap. All lines are printed before "
          "any module answers")
      ->group(kPortGroup);
  app.add_flag("--tap", o.tap,
               "publish a second port for each module, the next free number above the modules' "
               "ports, printed as \"COM<n> <device> tap\" after them: it carries a copy of "
               "everything on the module's line in both directions, for vesk7t-cli monitor; "
               "what is sent to it is ignored")
      ->group(kPortGroup);
  // The check rejects only an empty directory name; any other text is accepted here.
  app.add_option("--port-dir", o.portDirectory, "publish in DIR instead of the per-user port directory")
      ->option_text("DIR")
      ->check([](const std::string& dir) { return dir.empty() ? "an empty directory" : ""; })
      ->group(kPortGroup);
  AddWhole(app, "--baud", 1, 4'000'000, [&o](std::uint32_t n) { o.baud = n; })
      ->option_text("B")
      ->description("pace the answers at B bit/s (default: the module's own UART rate)")
      ->group(kPortGroup);
  app.add_flag("--any-rate", o.anyRate,
               "answer at whatever speed the port is set to, as if it always matched the "
               "module's UART")
      ->group(kPortGroup);
  // IsMember limits the text to the two kinds, so anything but "garbage" here means silent.
  app.add_option_function<std::string>(
         "--mismatch", [&o](const std::string& kind) { o.garbageOnMismatch = kind == "garbage"; })
      ->check(CLI::IsMember({"silent", "garbage"}))
      ->option_text("KIND")
      ->description(
          "what a request at the wrong speed gets: silent (default: nothing) or garbage (some "
          "random bytes, as a mismatched UART delivers)")
      ->group(kPortGroup);

  // Copied before any callback can run, so each help line shows the value the module starts with,
  // not one changed by the parse.
  const Payload defaults = o.initial;
  for (const frames::Field& field : frames::kFields) {
    app.add_option_function<std::string>(
           std::string(field.option),
           [&o, &field](const std::string& text) { frames::SetFromText(field, text, o.initial); })
        ->check([&field](const std::string& text) {
          Payload scratch{};
          const std::optional<frames::TextRefusal> refusal = frames::SetFromText(field, text, scratch);
          if (!refusal) return std::string();
          return (refusal->namesText ? text + " " : std::string()) + refusal->reason;
        })
        ->option_text(ValueName(field))
        ->description(frames::OptionHelp(field) + " (default " + frames::ValueText(field, defaults) + ")")
        ->group(kParameterGroup);
    if (const std::optional<std::string> codeOption = CodeOption(field)) {
      const bool frequency = field.kind == frames::FieldKind::kFrequency;
      // A frequency code goes up to kFreqCodeMask, described as 24-bit; any other code fits one
      // byte, 0 to 255.
      const std::uint32_t highest = frequency ? frames::kFreqCodeMask : kByteMax;
      // Any code in range is taken, whether or not the field's table names it, unlike the value
      // option above.
      AddWhole(app, *codeOption, 0, highest,
               [&o, &field, frequency](std::uint32_t n) {
                 if (frequency) {
                   frames::SetFreqCode(o.initial, n);
                 } else {
                   frames::ByteOf(field, o.initial) = static_cast<std::uint8_t>(n);
                 }
               })
          ->option_text("CODE")
          ->description(std::string(field.label) + (frequency ? " as its 24-bit code" : " as its code") +
                        ", 0 to " + std::to_string(highest))
          ->group(kParameterGroup);
    }
  }

  app.add_flag("--silent", o.faults.silent, "answer nothing (a write is still applied)")
      ->group(kFaultGroup);
  app.add_flag("--bad-checksum", o.faults.badChecksum, "answer with a checksum that does not match")
      ->group(kFaultGroup);
  app.add_flag("--stores-other", o.faults.storesOther,
               "answer a write as sent, but keep a net id one higher")
      ->group(kFaultGroup);
  // Given as "--split" alone, the flag takes its default of 200; "--split=50" takes 50.
  app.add_flag("--split{200}")
      ->description("send each answer in two parts, MS ms apart (default 200)")
      ->transform(kDecimal)
      ->check(CLI::Range(0U, kMaxMilliseconds))
      ->each([&o](const std::string& ms) {
        o.faults.split = true;
        // std::stoul only sees digits already stripped of leading zeros and checked against the
        // range, so it gets no sign, prefix or overflow to deal with.
        o.splitPause = std::chrono::milliseconds(std::stoul(ms));
      })
      ->option_text("[=MS]")
      ->group(kFaultGroup);
  AddWhole(app, "--delay", 0, kMaxMilliseconds,
           [&o](std::uint32_t ms) { o.delay = std::chrono::milliseconds(ms); })
      ->option_text("MS")
      ->description("wait MS ms before each answer")
      ->group(kFaultGroup);
  // "--noise" alone means plain; the IsMember check limits KIND to plain or false-start before the
  // callback maps it.
  app.add_flag("--noise{plain}")
      ->description(
          "random bytes before each answer; KIND is plain (default: no 0xAF among them) or "
          "false-start (they hold a false frame start AF AF that the answer's own must override)")
      ->check(CLI::IsMember({"plain", "false-start"}))
      ->each([&o](const std::string& kind) {
        o.faults.noise = kind == "plain" ? module_model::Noise::kPlain : module_model::Noise::kFalseStart;
      })
      ->option_text("[=KIND]")
      ->group(kFaultGroup);
  // The seed may be any 32-bit value, zero included.
  AddWhole(app, "--seed", 0, std::numeric_limits<std::uint32_t>::max(),
           [&o](std::uint32_t n) { o.seed = n; })
      ->option_text("N")
      ->description("seed of the noise (default 1)")
      ->group(kFaultGroup);

  app.add_flag("--verbose", o.verbose, "print each request and answer as hex, with the time, to stderr")
      ->group(kOtherGroup);
  // Set last, so that they close the help.
  app.set_help_flag("--help", "show this help and exit")->group(kOtherGroup);
  // The version text is built from the program name.
  app.set_version_flag("--version", vesk::VersionText(kProgram))
      ->description("show the version and exit")
      ->group(kOtherGroup);
}

namespace {

// What a refused command line means in the words of someone who mistyped:
// the first option the emulator does not know, with the one meant
// ("--powr": did you mean '--power'?, "-power" for --power); else the words
// left over, in the order given. nullopt when neither explains the refusal.
std::optional<std::string> Mistyped(const CLI::App& app, const std::vector<std::string>& args) {
  // Every long name of every option, each prefixed with "--", is the list a mistyped option is
  // compared against.
  std::vector<std::string> longs;
  for (const CLI::Option* option : app.get_options({})) {
    for (const std::string& name : option->get_lnames()) longs.push_back("--" + name);
  }
  // Finds the option that answers to a word in any of its forms, short or long.
  const auto known = [&](const std::string& word) -> const CLI::Option* {
    for (const CLI::Option* option : app.get_options({})) {
      if (option->check_name(word)) return option;
    }
    return nullptr;
  };
  std::vector<std::string> extra;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Words after "--" are not looked at.
    if (word == "--") break;
    // A word that does not start with '-', or is a lone "-", is collected as a stray word rather
    // than as an option.
    if (word.size() < 2 || word[0] != '-') {
      extra.push_back(word);
      continue;
    }
    // "--port=5" is looked up as "--port"; a word without '=' is looked up whole.
    const std::string name = word.substr(0, word.find('='));
    if (const CLI::Option* option = known(name)) {
      // In "--port 5" the "5" is skipped so it is not counted as a stray word; in "--port=5" the
      // value is part of the word, so nothing is skipped.
      if (option->get_items_expected_min() > 0 && name == word) ++i;  // its value follows
      continue;
    }
    std::optional<std::string> meant;
    // A long name typed with one dash, such as "-power", is matched exactly against "--power"
    // before the closest-name search runs.
    if (!word.starts_with("--") && std::find(longs.begin(), longs.end(), "-" + name) != longs.end()) {
      meant = "-" + name;
    } else {
      // ClosestName may find nothing, and then the message has no suggestion.
      meant = tools::ClosestName(name, longs);
    }
    // Only the first unknown option is reported, even if stray words came before it.
    return "unknown option '" + name + "'" + (meant ? ": did you mean '" + *meant + "'?" : "");
  }
  // No unknown option and no stray word: the caller falls back to CLI11's own message.
  if (extra.empty()) return std::nullopt;
  std::string words;
  for (const std::string& word : extra) words += (words.empty() ? "" : " ") + word;
  return "unexpected " + std::string(extra.size() == 1 ? "word" : "words") + ": " + words +
         " (the emulator takes options only)";
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  CLI::App app("", kProgram);
  DescribeOptions(app, line.options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    line.action = CommandLine::Action::kHelp;
    line.text = app.help();
  } catch (const CLI::CallForVersion& version) {
    line.action = CommandLine::Action::kVersion;
    line.text = version.what();
  } catch (const CLI::ParseError& error) {
    line.action = CommandLine::Action::kError;
    // Only extra-word and argument-count errors are reworded; every other parse error keeps
    // CLI11's message.
    const bool mistyped = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr ||
                          dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr;
    // The program name is left out; with argc 0 the range is empty instead of starting past the
    // end.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const std::optional<std::string> meant = mistyped ? Mistyped(app, args) : std::nullopt;
    line.text = meant ? *meant : error.what();
  }
  return line;
}

}  // namespace emulator
