#pragma once
// The module link as the commands use it: opened for -p/--port as the line
// options say, and every exchange that brings no answer turned into a
// Failure with its exit status and the link's own words.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "frames/frames.h"
#include "protocol/module_link.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/line_setting.h"
#include "tools/cli/port_argument.h"

namespace cli {

using protocol::Answer;
using protocol::ModuleLink;

// The PC side of the line.
struct LineOptions {
  std::string port;  // as given to -p/--port
  LineSetting setting;
  std::chrono::milliseconds timeout{1000};
  bool trace = false;  // --trace: the link's traffic on stderr
};

// The link to `port`, open at `line`; from then on a stop request ends the
// work through the normal path (see interruption.h), and the link sends no
// further request. Failure(kPortFailed) with the system's reason when the
// port cannot be opened.
std::unique_ptr<ModuleLink> OpenModuleLink(const PortArgument& port, const LineOptions& line);

// The answer to `request`; otherwise Failure(kNoAnswer), (kBadAnswer) or
// (kPortFailed: not sent, or the line hung up) in the link's words, or
// Failure(kInterrupted) "<port>: interrupted by ...: no further request sent"
// (or, once it went out: "the request went out, its answer not awaited").
Answer AnswerTo(ModuleLink& link, const Frame& request);

// The Failure for an exchange that brought no answer.
Failure ExchangeFailure(const ModuleLink& link, const ModuleLink::Exchanged& exchanged);

// Sets the PC side of `link` to `setting`; Failure(kPortFailed) when the port
// refuses: "COM5: cannot set 57600 Bd, parity none: <the system's reason>".
void ChangeLine(ModuleLink& link, const LineSetting& setting);

}  // namespace cli
