/*
 * Opens the module link for the commands and turns every way a port or an exchange can fail into a
 * Failure with an exit status. OpenModuleLink starts stop handling and tracing, then opens by port
 * number or device path; if the open fails, it builds a message that fits the error code. AnswerTo
 * and ChangeLine throw what ExchangeFailure or a refused SetLine gives, so their callers only ever
 * get an answer or a set line.
 */
#include "tools/cli/link_failures.h"

#include "platform/device_access.h"
#include "platform/port_names.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_trace.h"

namespace cli {

std::unique_ptr<ModuleLink> OpenModuleLink(const PortArgument& port, const LineOptions& line) {
  // From the first port on, a stop request ends the work through the normal path.
  CatchInterruptions();
  SetStep(kStepOpening);
  // StopRequestCount is handed to the link so that it can notice stop requests. Tracing is set
  // before the open, so any traffic the open reports is traced too.
  auto link = std::make_unique<ModuleLink>(port.text, line.timeout, StopRequestCount);
  if (line.trace) TraceLink(*link);
  const LineSetting& setting = line.setting;
  // A port given as a number goes to Open; otherwise its path goes to OpenDevice.
  const bool opened =
      port.number ? link->Open(*port.number, setting) : link->OpenDevice(port.path, setting);
  if (!opened) {
    std::string message = "cannot open the port: " + link->LastErrorText();
    if (link->LastErrorCode() == platform::ErrorCode::kBusy) {
      // Held by another program: which one, where the system tells, and what to do.
      std::string holders;
      // The holders are joined with ": " before the first and ", " between the rest, so two
      // programs give ": a, b"; with none, nothing is added.
      for (const std::string& holder : platform::ProgramsHolding(PortIdentity(port))) {
        holders += (holders.empty() ? ": " : ", ") + holder;
      }
      message += ". Another program holds it" + holders + ". Close that program and try again.";
    } else if (link->LastErrorCode() == platform::ErrorCode::kUnknownPort) {
      message += " (looked up in " + platform::PortNamesLookedUpIn() +
                 "); vesk7t-cli ports lists the ports there are";
    } else if (link->LastErrorCode() == platform::ErrorCode::kNoDevice) {
      message += "; vesk7t-cli ports lists the ports there are";
    } else if (const std::string why = platform::ExplainAccessProblem(PortIdentity(port)); !why.empty()) {
      // A port refused for its permissions: whose it is and what to do.
      message += ". " + why;
    }
    throw Failure(ExitStatus::kPortFailed, message);
  }
  return link;
}

Answer AnswerTo(ModuleLink& link, const Frame& request) {
  ModuleLink::Exchanged exchanged = link.Exchange(request);
  // Every outcome but kAnswered throws; the answer is moved out of the local exchange.
  if (exchanged.outcome != ModuleLink::Outcome::kAnswered) throw ExchangeFailure(link, exchanged);
  return std::move(exchanged.answer);
}

Failure ExchangeFailure(const ModuleLink& link, const ModuleLink::Exchanged& exchanged) {
  using Outcome = ModuleLink::Outcome;
  switch (exchanged.outcome) {
    case Outcome::kNoAnswer:
      return Failure(ExitStatus::kNoAnswer, exchanged.why);
    case Outcome::kBadAnswer:
      return Failure(ExitStatus::kBadAnswer, exchanged.why);
    case Outcome::kStopped:
      // The interruption's words say whether the request had already gone out.
      return Interruption(link.Name(), exchanged.sent ? "the request went out, its answer not awaited"
                                                      : "no further request sent");
    case Outcome::kSendFailed:
    // A failed send, a hang-up and, if one is passed, an answered exchange all fall through to
    // kPortFailed with the link's own words.
    case Outcome::kHungUp:
    case Outcome::kAnswered:
      break;
  }
  return Failure(ExitStatus::kPortFailed, exchanged.why);
}

void ChangeLine(ModuleLink& link, const LineSetting& setting) {
  // A refused SetLine becomes a Failure naming the port, the setting and the system's reason.
  if (!link.SetLine(setting)) {
    throw Failure(ExitStatus::kPortFailed,
                  link.Name() + ": cannot set " + SettingText(setting) + ": " + link.LastErrorText());
  }
}

}  // namespace cli
