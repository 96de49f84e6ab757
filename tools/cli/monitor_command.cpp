/*
 * Runs the monitor subcommand: it opens a port, never sends, and prints what ModuleLink::Receive
 * hands over in short looks until a stop request, a closed stdout, the frame count or the duration
 * ends it. In each look, the bytes outside frames, then any dropped count, then the frame go
 * through a Printer in one of three forms (one line, decode's full text or JSON Lines) and are
 * counted in a Tally. The Tally's counts end the run as one line on stderr. AddMonitorCommand
 * declares the options and their ranges and hands RunMonitor to the runner.
 */
#include "tools/cli/monitor_command.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "frames/field_text.h"
#include "frames/fields.h"
#include "frames/frame_layout.h"
#include "frames/hex_text.h"
#include "tools/cli/decode_command.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_options.h"
#include "tools/cli/line_setting.h"
#include "tools/cli/line_trace.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/output.h"
#include "tools/cli/port_argument.h"

namespace cli {

namespace {

using Clock = ModuleLink::Clock;
using Traffic = ModuleLink::Traffic;

// How long one look at the line waits at most: how soon a stop request is
// seen.
constexpr std::chrono::milliseconds kLook{100};
// A week in milliseconds, the longest --duration; at 604800000 it fits in the 32-bit durationMs.
constexpr std::uint32_t kLongestDurationMs = 7 * 24 * 3600 * 1000U;

// "+12.345 ms": the time as --trace shows it.
std::string TimeText(std::chrono::microseconds at) {
  // Splits microseconds into whole milliseconds and a three-digit fraction: 12345 gives 12 and
  // "345", so "+12.345 ms"; 5 gives "5", padded below to "005", so "+0.005 ms".
  std::string fraction = std::to_string(at.count() % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return "+" + std::to_string(at.count() / 1000) + "." + fraction + " ms";
}

// A frame in a few words: what it is, and for a record its values as the
// write options take them ("read answer: freq=434.00 bw=125 ...").
std::string FrameSummary(const ResponseReader::Found& frame) {
  // A frame whose decode has no "frame" entry is named just "frame".
  const Json decoded = DecodeJson(frame.bytes);
  std::string text = decoded.value("frame", std::string("frame"));
  if (!frame.checksumMatches) text += ", bad checksum";
  // A read request, or a frame whose payload is not a record's length, has no values worth
  // listing, so only its name and any checksum note come back.
  if (text.starts_with("read request") || frame.payloadLength() != frames::kPayloadLength) return text;
  const Payload payload = frames::PayloadOf(frame.bytes);
  text += ':';
  for (const frames::Field& field : frames::kFields) {
    // Each field's option loses its leading dashes, so the values read under the write options'
    // own names.
    std::string_view option = field.option;
    while (option.starts_with('-')) option.remove_prefix(1);
    text += ' ' + std::string(option) + '=' + frames::ValueText(field, payload);
  }
  return text;
}

// What came so far, for the summary at the end.
struct Tally {
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  std::uint64_t errors = 0;  // bad checksums, bytes in no frame, bytes dropped
};

// What arrived, printed as it is told.
class Printer {
 public:
  enum class Form { kLine, kFull, kJson };

  // `port`: the port's JSON (port and device), for each JSON line.
  Printer(const ModuleLink& link, const Json& port, Form form) : m_link(link), m_port(port), m_form(form) {}

  // `frame` is read only in the one-line form; the full and JSON forms work from `traffic.bytes`
  // alone.
  void Print(const Traffic& traffic, const ResponseReader::Found* frame = nullptr) const {
    const std::chrono::microseconds at = SinceStart();
    if (m_form == Form::kLine) {
      if (frame == nullptr) {
        PrintResult(TraceLine(at, m_link.Name(), traffic, m_link.Line()));
      } else {
        PrintResult(TimeText(at) + ' ' + m_link.Name() + " <- " + FrameSummary(*frame) + '\n');
      }
      return;
    }
    if (m_form == Form::kFull) {
      std::string text = TraceLine(at, m_link.Name(), traffic, m_link.Line());
      if (traffic.kind == Traffic::Kind::kFrame) {
        text += DecodeText({traffic.bytes.begin(), traffic.bytes.end()}) + '\n';
      }
      PrintResult(text);
      return;
    }
    Json line;
    // Microseconds divided by 1000.0 give fractional milliseconds, matching what TimeText shows.
    line["time_ms"] = static_cast<double>(at.count()) / 1000.0;
    line["port"] = m_port.at("port");
    line["device"] = m_port.at("device");
    switch (traffic.kind) {
      case Traffic::Kind::kFrame:
        line["type"] = "frame";
        line["bytes"] = HexText(traffic.bytes);
        line["decode"] = DecodeJson({traffic.bytes.begin(), traffic.bytes.end()});
        break;
      case Traffic::Kind::kDropped:
        line["type"] = "dropped";
        line["count"] = traffic.dropped;
        break;
      // Every kind but a frame or a dropped count, such as the bytes between frames, prints as
      // plain hex.
      default:
        line["type"] = "bytes";
        line["bytes"] = HexText(traffic.bytes);
        break;
    }
    PrintJson(line);
  }

 private:
  // Held by reference: the link and the port JSON must outlive the Printer, as they do in
  // RunMonitor.
  const ModuleLink& m_link;
  const Json& m_port;
  Form m_form;
};

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

}  // namespace

void RunMonitor(const MonitorArguments& args) {
  const PortArgument port = CheckPort(args.line.port, PortChoice::kOnlyFreeWhenNone);
  LineOptions line = CheckLineSettings(args.line);
  line.port = port.text;
  // A stop request ends the monitor as it is meant to end, and so does a
  // reader that goes away (`monitor | head -n 1`).
  ExpectStopRequests();
  // From here on, a broken pipe on stdout marks it closed instead of moving results to stderr, and
  // that ends the loop below.
  EndWhenStdoutCloses();
  SetStep(kStepOpening);
  const Json portJson = PortJson(port);
  Learn(portJson);
  const std::unique_ptr<ModuleLink> link = OpenModuleLink(port, line);
  // On stderr, so that stdout holds what the line carried and nothing else.
  Say("monitor: listening on " + link->Name() + " at " + SettingText(link->Line()) +
      ", sending nothing; Ctrl-C stops");
  // --json takes precedence over --full when both are given.
  const Printer printer(*link, portJson,
                        args.json   ? Printer::Form::kJson
                        : args.full ? Printer::Form::kFull
                                    : Printer::Form::kLine);
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> end;
  // Its check starts at 1, so durationMs is 0 only when --duration is absent; then there is no end
  // time.
  if (args.durationMs > 0) end = start + std::chrono::milliseconds(args.durationMs);
  Tally tally;
  // A count of 0 means no frame limit; stop requests and a closed stdout are checked once per
  // look, so they are seen at most kLook after they come.
  while (!Interrupted() && !StdoutClosed() && (args.count == 0 || tally.frames < args.count)) {
    const Clock::time_point now = Clock::now();
    if (end && now >= *end) break;
    // Each wait ends at the next look or at the end, whichever is sooner: with --duration 250 the
    // waits end near 100, 200 and 250 ms.
    const Clock::time_point deadline = end ? std::min(now + kLook, *end) : now + kLook;
    const ModuleLink::Heard heard = link->Receive(deadline);
    if (!heard.between.empty()) {
      printer.Print({Traffic::Kind::kBytes, heard.between, 0});
      tally.bytes += heard.between.size();
      // A run of bytes outside frames counts as one error however long it is; so does each dropped
      // count below.
      ++tally.errors;
    }
    if (heard.dropped > 0) {
      printer.Print({Traffic::Kind::kDropped, {}, heard.dropped});
      tally.bytes += heard.dropped;
      ++tally.errors;
    }
    if (heard.frame) {
      printer.Print({Traffic::Kind::kFrame, heard.frame->bytes, 0}, &*heard.frame);
      ++tally.frames;
      tally.bytes += heard.frame->bytes.size();
      if (!heard.frame->checksumMatches) ++tally.errors;
    }
    // A hang-up ends the run as a failure only after whatever came with it has been printed and
    // counted.
    if (heard.hungUp) throw Failure(ExitStatus::kPortFailed, port.text + ": the device hung up");
  }
  // A reader that went away ends it quietly, as it ends cat.
  if (StdoutClosed()) return;
  Say("monitor: " + link->Name() + ": " + Plural(tally.frames, "frame", "frames") + ", " +
      Plural(tally.bytes, "byte", "bytes") + ", " + Plural(tally.errors, "error", "errors"));
}

Runner AddMonitorCommand(CLI::App& app) {
  Subcommand<MonitorArguments> command(
      app, "monitor",
      "Listen on a port without sending anything and print every frame that arrives, one line "
      "each (its time, what it is and its values; --full: as decode explains it), and the bytes "
      "between frames, each with the milliseconds since the start, until Ctrl-C or SIGTERM or "
      "its reader goes away (exit status 0), --count frames or --duration. Says on stderr what "
      "it listens to and, at the end, how many frames, bytes and errors came.");
  AddPortOption(command.app, command.args->line.port, PortChoice::kOnlyFreeWhenNone);
  AddBaudAndParityOptions(command.app, command.args->line);
  // Zero is refused here, so a count of 0 in RunMonitor only ever means the option was not given.
  command.app.add_option("--count", command.args->count, "end after N frames")
      ->check(WholeNumberWithin(1, std::numeric_limits<std::uint32_t>::max(), "a whole number"))
      ->type_name("N");
  command.app.add_option("--duration", command.args->durationMs, "end after MS milliseconds")
      ->check(WholeNumberWithin(1, kLongestDurationMs, "milliseconds"))
      ->type_name("MS");
  command.app.add_flag("--full", command.args->full,
                       "print each frame as decode explains it: every offset, the checksum and "
                       "what the readers make of it");
  command.AddJsonFlag(
      "print one JSON object a line (JSON Lines): time_ms, port, device, type (frame, bytes or dropped), "
      "bytes, and for a frame decode (decode's --json object), for dropped bytes count; a "
      "failure is one line more, the failure object");
  return command.Runs(RunMonitor);
}

}  // namespace cli
