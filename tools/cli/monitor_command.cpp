#include "tools/cli/monitor_command.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "frames/hex_text.h"
#include "tools/cli/decode_command.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_options.h"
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
constexpr std::uint32_t kLongestDurationMs = 7 * 24 * 3600 * 1000U;

// What arrived, printed as it is told.
class Printer {
 public:
  Printer(const ModuleLink& link, const Json& port, bool json)
      : m_link(link), m_port(port), m_json(json) {}

  void Print(const Traffic& traffic) const {
    const std::chrono::microseconds at = SinceStart();
    if (!m_json) {
      std::string text = TraceLine(at, m_link.Name(), traffic, m_link.Line());
      if (traffic.kind == Traffic::Kind::kFrame) {
        text += DecodeText({traffic.bytes.begin(), traffic.bytes.end()}) + '\n';
      }
      PrintResult(text);
      return;
    }
    Json line;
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
      default:
        line["type"] = "bytes";
        line["bytes"] = HexText(traffic.bytes);
        break;
    }
    PrintJson(line);
  }

 private:
  const ModuleLink& m_link;
  const Json& m_port;
  bool m_json;
};

}  // namespace

void RunMonitor(const MonitorArguments& args) {
  const PortArgument port = CheckPort(args.line.port);
  LineOptions line = CheckLineSettings(args.line);
  line.port = args.line.port;
  // A stop request ends the monitor as it is meant to end, and so does a
  // reader that goes away (`monitor | head -n 1`).
  ExpectStopRequests();
  EndWhenStdoutCloses();
  SetStep(kStepOpening);
  const Json portJson = PortJson(port);
  Learn(portJson);
  const std::unique_ptr<ModuleLink> link = OpenModuleLink(port, line);
  const Printer printer(*link, portJson, args.json);
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> end;
  if (args.durationMs > 0) end = start + std::chrono::milliseconds(args.durationMs);
  std::uint64_t frames = 0;
  while (!Interrupted() && !StdoutClosed() && (args.count == 0 || frames < args.count)) {
    const Clock::time_point now = Clock::now();
    if (end && now >= *end) break;
    const Clock::time_point deadline = end ? std::min(now + kLook, *end) : now + kLook;
    const ModuleLink::Heard heard = link->Receive(deadline);
    if (!heard.between.empty()) printer.Print({Traffic::Kind::kBytes, heard.between, 0});
    if (heard.dropped > 0) printer.Print({Traffic::Kind::kDropped, {}, heard.dropped});
    if (heard.frame) {
      printer.Print({Traffic::Kind::kFrame, heard.frame->bytes, 0});
      ++frames;
    }
    if (heard.hungUp) throw Failure(ExitStatus::kPortFailed, port.text + ": the device hung up");
  }
}

Runner AddMonitorCommand(CLI::App& app) {
  Subcommand<MonitorArguments> command(
      app, "monitor",
      "Listen on a port without sending anything and print every frame that arrives, decoded as "
      "decode explains it, and the bytes between frames, each with the milliseconds since the "
      "start, until Ctrl-C or SIGTERM or its reader goes away (exit status 0), --count frames or "
      "--duration.");
  AddPortOption(command.app, command.args->line.port);
  AddBaudAndParityOptions(command.app, command.args->line);
  command.app.add_option("--count", command.args->count, "end after N frames")
      ->check(WholeNumberWithin(1, std::numeric_limits<std::uint32_t>::max(), "a whole number"))
      ->type_name("N");
  command.app.add_option("--duration", command.args->durationMs, "end after MS milliseconds")
      ->check(WholeNumberWithin(1, kLongestDurationMs, "milliseconds"))
      ->type_name("MS");
  command.AddJsonFlag(
      "print one JSON object a line (JSON Lines): time_ms, port, device, type (frame, bytes or dropped), "
      "bytes, and for a frame decode (decode's --json object), for dropped bytes count; a "
      "failure is one line more, the failure object");
  return command.Runs(RunMonitor);
}

}  // namespace cli
