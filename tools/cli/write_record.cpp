#include "tools/cli/write_record.h"

#include <chrono>
#include <optional>

#include "frames/frame_layout.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_search.h"
#include "tools/cli/record_output.h"
#include "tools/cli/window_assembler.h"
#include "tools/cli/output.h"

namespace cli {

namespace {

// After the echo, which comes at the old setting, the PC side goes where the
// record sends the module's UART. One write per line to stderr, so that lines
// of modules written side by side do not mix.
void FollowModuleLine(ModuleLink& link, const Payload& payload, bool verify, WriteOutcome& outcome) {
  const std::optional<LineSetting> next = ModuleLineOf(payload);
  if (!next) {
    Say("note: " + link.Name() +
        ": the record's baud-rate or parity code names no setting: the line stays at " +
        SettingText(link.Line()));
  } else if (*next != link.Line()) {
    Say(link.Name() + ": the module now talks at " + SettingText(*next) +
        (verify ? ": reading back there" : ""));
    ChangeLine(link, *next);
    outcome.lineMoved = true;
  }
  outcome.lineNow = link.Line();
}

// The port's name taken off the start of the link's message ("<port>: no
// answer within ...").
std::string WithoutPort(const ModuleLink& link, std::string why) {
  const std::string port = link.Name() + ": ";
  if (why.starts_with(port)) why.erase(0, port.size());
  return why;
}

// How long a write's echo is still awaited after a stop request, beyond the
// time the write and its echo take on the line: the module's own time to
// take the record, and a busy machine's.
constexpr std::chrono::milliseconds kEchoMarginAfterStop{200};

// The answer to the write, which must echo it; nullopt when a stop request
// ended the wait for it. Once the write is out, a message must not read as
// if nothing had been sent.
std::optional<Answer> Echo(ModuleLink& link, WriteOutcome& outcome) {
  SetStep(kStepWriting);
  ModuleLink::Exchanged echo =
      link.Exchange(outcome.request, AnswerTime(link.Line(), kEchoMarginAfterStop));
  if (!echo.sent) throw ExchangeFailure(link, echo);
  outcome.written = true;
  Learn({{"written", true}});
  SetStep(kStepEcho);
  using Outcome = ModuleLink::Outcome;
  if (echo.outcome == Outcome::kAnswered) return std::move(echo.answer);
  if (echo.outcome == Outcome::kStopped) return std::nullopt;
  const Failure failure = ExchangeFailure(link, echo);
  throw Failure(failure.Status(), link.Name() + ": the write was sent, but " +
                                      WithoutPort(link, echo.why) +
                                      ": the module may hold the new record; read it to see");
}

// The read-back after a write whose echo matched. Without an answer the
// module may well hold the new record: the message must not read as if
// nothing had been written.
Answer ReadBack(ModuleLink& link) {
  ModuleLink::Exchanged back = link.Exchange(ReadRequest());
  const std::string written = link.Name() + ": written (the echo matched), but ";
  using Outcome = ModuleLink::Outcome;
  if (back.outcome == Outcome::kNoAnswer) {
    throw Failure(ExitStatus::kNoAnswer, written + "the read-back got " + WithoutPort(link, back.why));
  }
  if (back.outcome == Outcome::kHungUp) {
    throw Failure(ExitStatus::kPortFailed, written + "the line hung up before the read-back");
  }
  if (back.outcome != Outcome::kAnswered) throw ExchangeFailure(link, back);
  return std::move(back.answer);
}

}  // namespace

std::string Differences(const Payload& written, const Payload& held) {
  std::string text;
  for (const Change& c : Changes(written, held)) {
    if (!text.empty()) text += "; ";
    text += std::string(c.parameter->label) + ": wrote " + c.from + ", the module holds " + c.to;
  }
  return text;
}

void WriteRecord(ModuleLink& link, const Payload& payload, bool verify, WriteOutcome& outcome) {
  // On a line that echoes what is sent, the echo of a write is the module's
  // answer byte for byte, while the echo of a read never passes for one. So
  // a link that has not heard the module yet reads first: then an echo
  // alone is not taken for a module that took the record.
  if (!link.Answered()) {
    SetStep(kStepReading);
    AnswerTo(link, ReadRequest());
  }
  outcome = WriteOutcome{};
  outcome.request = EncodeFrame(frames::kCommandWrite, payload);
  StopIfInterrupted(link.Name(), "not written");
  const std::optional<Answer> echo = Echo(link, outcome);
  if (echo && echo->payload != payload) {
    throw Failure(ExitStatus::kMismatch, link.Name() +
                                             ": the answer to the write differs from what was sent: " +
                                             Differences(payload, echo->payload));
  }
  // Stopped before its echo came, the record went out all the same: the
  // module that took it talks at its new setting.
  outcome.interrupted = !echo;
  FollowModuleLine(link, payload, verify && echo.has_value(), outcome);
  if (verify && echo) {
    SetStep(kStepReadingBack);
    try {
      const Answer back = ReadBack(link);
      if (back.payload != payload) {
        throw Failure(ExitStatus::kMismatch, link.Name() +
                                                 ": reading back, the module holds other values: " +
                                                 Differences(payload, back.payload));
      }
      outcome.verified = true;
    } catch (const Failure& failure) {
      // The read-back was not made or not awaited: the caller says what
      // the module got.
      if (failure.Status() != ExitStatus::kInterrupted) throw;
      outcome.interrupted = true;
    }
  }
  // The window's own assembler may not take the answer this record gives.
  // One write, as above.
  const WindowAssemblerReport window = RunWindowAssembler(EncodeFrame(frames::kCommandRead, payload));
  if (!window.readAsOneFrame) {
    Say("note: the window cannot read this record back: " + window.Summary());
  }
}

}  // namespace cli
