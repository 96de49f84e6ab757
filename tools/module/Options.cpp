/*
 * Parses the module emulator's command line using getopt_long over a table of long options only.
 * Each option maps to an OptionId, its value is checked against a range, and it is written into
 * CommandLine::options, which starts from DefaultParameters. The first unknown option, bad value
 * or stray argument returns kError with a message instead of printing or exiting. Usage returns
 * the help text on its own.
 */
#include "tools/module/Options.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "frames/codes.h"

namespace emulator {

namespace {

// Ids start at 1000 so none can equal getopt's -1, '?' or ':' returns or any character.
enum OptionId : int {
  kPort = 1000,
  kPortDir,
  kBaud,
  kMcuBaud,
  kMcuParity,
  kFreq,
  kFactor,
  kMode,
  kBw,
  kNode,
  kNet,
  kPower,
  kSleep,
  kBreath,
  kSilent,
  kBadChecksum,
  kStoresOther,
  kSplit,
  kDelay,
  kNoise,
  kSeed,
  kVerbose,
  kHelp,
};

// The all-null entry ends the table, as getopt_long requires.
constexpr option kOptions[] = {
    {"port", required_argument, nullptr, kPort},
    {"port-dir", required_argument, nullptr, kPortDir},
    {"baud", required_argument, nullptr, kBaud},
    {"mcu-baud", required_argument, nullptr, kMcuBaud},
    {"mcu-parity", required_argument, nullptr, kMcuParity},
    {"freq", required_argument, nullptr, kFreq},
    {"factor", required_argument, nullptr, kFactor},
    {"mode", required_argument, nullptr, kMode},
    {"bw", required_argument, nullptr, kBw},
    {"node", required_argument, nullptr, kNode},
    {"net", required_argument, nullptr, kNet},
    {"power", required_argument, nullptr, kPower},
    {"sleep", required_argument, nullptr, kSleep},
    {"breath", required_argument, nullptr, kBreath},
    {"silent", no_argument, nullptr, kSilent},
    {"bad-checksum", no_argument, nullptr, kBadChecksum},
    {"stores-other", no_argument, nullptr, kStoresOther},
    {"split", optional_argument, nullptr, kSplit},
    {"delay", required_argument, nullptr, kDelay},
    {"noise", optional_argument, nullptr, kNoise},
    {"seed", required_argument, nullptr, kSeed},
    {"verbose", no_argument, nullptr, kVerbose},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// The window's defaults.
ModuleSettings DefaultParameters() {
  // Fields not set here, such as the node and net ids, stay zero.
  ModuleSettings s{};
  s.McuBaudRate = codes::kBaud9600;
  s.McuParity = codes::kParityNone;
  s.RfFrequency = 434.00;
  s.RfFactor = codes::kSpreadingFactor11;
  s.RfMode = codes::kModeStandard;
  s.RfBw = codes::kBandwidth125kHz;
  s.Power = codes::kPowerHighest;
  s.SleepTime = codes::kSleep2s;
  s.BreathTime = codes::kBreath32ms;
  return s;
}

// A whole decimal number from `low` to `high`.
std::optional<std::uint32_t> Number(const char* text, std::uint32_t low, std::uint32_t high) {
  // A missing value arrives as nullptr and is rejected like a bad one.
  if (text == nullptr) return std::nullopt;
  const std::string_view view(text);
  std::uint32_t value = 0;
  // For an unsigned target, from_chars takes no sign or leading space and reports overflow as an
  // error. The end check rejects trailing text: "12x" stops after "12" and fails, and "" fails
  // outright.
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end != view.data() + view.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

constexpr std::uint32_t kByteMax = std::numeric_limits<std::uint8_t>::max();
// Split pause and delay are capped at 600000 ms, which is ten minutes.
constexpr std::uint32_t kMaxMilliseconds = 600'000;

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  line.options.initial = DefaultParameters();
  Options& o = line.options;
  // Sets the error state and returns a copy of the whole line, so callers can simply write `return
  // fail(...)`.
  const auto fail = [&line](const std::string& error) {
    line.action = CommandLine::Action::kError;
    line.error = error;
    return line;
  };

  ::opterr = 0;  // errors are reported by the caller, from line.error
  ::optind = 0;  // 0: GNU getopt reinitialises, so a second parse starts afresh
  for (;;) {
    int index = -1;
    // The empty short-option string makes every option long-only, so something like "-h" comes
    // back as '?'.
    const int id = ::getopt_long(argc, argv, "", kOptions, &index);
    if (id == -1) break;
    if (id == '?' || id == ':') {
      // optind has already moved past the offending argument, so optind - 1 names it. The bounds
      // check falls back to "?" when that index is out of range.
      const char* given = ::optind > 0 && ::optind <= argc ? argv[::optind - 1] : "?";
      return fail(std::string("unknown option or missing value: ") + given);
    }
    // With no short options, every other return came from kOptions, so `index` is set.
    const std::string name = std::string("--") + kOptions[index].name;
    const char* value = ::optarg;
    // Accepts 0 to 255 and writes the field only when the value is valid; the result becomes `ok`.
    const auto byteOption = [&](std::uint8_t& field) {
      const std::optional<std::uint32_t> n = Number(value, 0, kByteMax);
      if (n) field = static_cast<std::uint8_t>(*n);
      return n.has_value();
    };
    // Stays true for options that take no value, so flags cannot fail.
    bool ok = true;
    switch (id) {
      case kPort: {
        const auto n = Number(value, 1, 255);
        ok = n.has_value();
        // Assigned even when empty, but in that case `ok` is false and the parse fails anyway.
        o.port = n;
        break;
      }
      case kPortDir:
        // An empty --port-dir= is refused rather than meaning the default directory.
        ok = value != nullptr && *value != '\0';
        if (ok) o.portDirectory = value;
        break;
      case kBaud: {
        const auto n = Number(value, 1, 4'000'000);
        ok = n.has_value();
        if (ok) o.baud = *n;
        break;
      }
      case kMcuBaud: ok = byteOption(o.initial.McuBaudRate); break;
      case kMcuParity: ok = byteOption(o.initial.McuParity); break;
      case kFreq: {
        char* end = nullptr;
        // A null value becomes -1.0, which fails the range check below.
        const double mhz = value != nullptr ? std::strtod(value, &end) : -1.0;
        // Codes are 24 bits: 1024 MHz and more would not survive the trip.
        ok = end != value && end != nullptr && *end == '\0' && std::isfinite(mhz) && mhz >= 0.0 &&
             mhz < 1024.0;
        if (ok) o.initial.RfFrequency = mhz;
        break;
      }
      case kFactor: ok = byteOption(o.initial.RfFactor); break;
      case kMode: ok = byteOption(o.initial.RfMode); break;
      case kBw: ok = byteOption(o.initial.RfBw); break;
      case kNode: {
        // The id is split into two bytes: 4660 (0x1234) gives CustID_H 0x12 and CustID_L 0x34.
        const auto n = Number(value, 0, 65535);
        ok = n.has_value();
        if (ok) {
          o.initial.CustID_H = static_cast<std::uint8_t>(*n >> 8);
          o.initial.CustID_L = static_cast<std::uint8_t>(*n & 0xFF);
        }
        break;
      }
      case kNet: ok = byteOption(o.initial.NetID); break;
      case kPower: ok = byteOption(o.initial.Power); break;
      case kSleep: ok = byteOption(o.initial.SleepTime); break;
      case kBreath: ok = byteOption(o.initial.BreathTime); break;
      case kSilent: o.faults.silent = true; break;
      case kBadChecksum: o.faults.badChecksum = true; break;
      case kStoresOther: o.faults.storesOther = true; break;
      case kSplit: {
        o.faults.split = true;
        // A bare --split keeps the default pause in splitPause; --split=0 is accepted too.
        if (value == nullptr) break;
        const auto n = Number(value, 0, kMaxMilliseconds);
        ok = n.has_value();
        if (ok) o.splitPause = std::chrono::milliseconds(*n);
        break;
      }
      case kDelay: {
        const auto n = Number(value, 0, kMaxMilliseconds);
        ok = n.has_value();
        if (ok) o.delay = std::chrono::milliseconds(*n);
        break;
      }
      case kNoise: {
        // A bare --noise means plain; any other kind, such as --noise=foo, is refused.
        const std::string kind = value != nullptr ? value : "plain";
        ok = kind == "plain" || kind == "false-start";
        if (ok) o.faults.noise = kind == "plain" ? tools::Noise::kPlain : tools::Noise::kFalseStart;
        break;
      }
      case kSeed: {
        const auto n = Number(value, 0, std::numeric_limits<std::uint32_t>::max());
        ok = n.has_value();
        if (ok) o.seed = *n;
        break;
      }
      case kVerbose: o.verbose = true; break;
      // Parsing continues after --help, so a later bad option still turns the result into kError.
      case kHelp: line.action = CommandLine::Action::kHelp; break;
      default: ok = false; break;
    }
    // The error names the option as written in the table, plus its value or "(none)".
    if (!ok) return fail("invalid value for " + name + ": " + (value != nullptr ? value : "(none)"));
  }
  // GNU getopt_long moves non-options to the end by default, so one left at optind means a
  // positional argument appeared somewhere on the line.
  if (::optind < argc) return fail(std::string("unexpected argument: ") + argv[::optind]);
  return line;
}

// The defaults and ranges in this text are written out by hand, not read from DefaultParameters,
// Number's bounds or Options, so changing any of those needs this text changed too.
std::string Usage() {
  return R"(Usage: vesk7t-module [OPTION]...
Emulates the Vesk_7T radio module on a virtual serial port. Publishes the port
as COM<n> in the per-user port directory, prints one line "COM<n> <device>",
and answers read and write requests until stopped (Ctrl-C, SIGTERM).

Port:
  --port N            serve as COM<N> (1 to 255); default: the first free
                      number from COM200 up
  --port-dir DIR      publish in DIR instead of the per-user port directory
  --baud B            line speed the answers are paced at (default 9600)

Parameters the module starts with (codes 0 to 255 unless said otherwise):
  --mcu-baud CODE     module UART baud-rate code (default 4: 9600)
  --mcu-parity CODE   module UART parity code (default 0: none)
  --freq MHZ          RF frequency, 0 to below 1024 (default 434.00)
  --factor CODE       spreading-factor code (default 11: 2048 chips)
  --mode CODE         mode code (default 0: standard)
  --bw CODE           bandwidth code (default 7: 125 kHz)
  --node ID           node id, 0 to 65535 (default 0)
  --net ID            net id (default 0)
  --power CODE        power level code (default 7)
  --sleep CODE        sleep-time code (default 0: 2 s)
  --breath CODE       breath-time code (default 4: 32 ms)

Faults:
  --silent            answer nothing (a write is still applied)
  --bad-checksum      answer with a checksum that does not match
  --stores-other      answer a write as sent, but keep a net id one higher
  --split[=MS]        send each answer in two parts, MS ms apart (default 200)
  --delay MS          wait MS ms before each answer
  --noise[=KIND]      random bytes before each answer; KIND is plain (default:
                      no 0xAF among them) or false-start (they hold a false
                      frame start AF AF that the answer's own must override)
  --seed N            seed of the noise (default 1)

  --verbose           print each request and answer as hex, with the time, to
                      stderr
  --help              show this help and exit

Exit status: 0 when stopped by a signal, 1 when the port cannot be served,
2 for a bad command line.
)";
}

}  // namespace emulator
