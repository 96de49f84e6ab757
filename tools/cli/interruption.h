#pragma once
// A stop request (Ctrl-C, SIGTERM, a terminal that went away) while the tool
// works on modules: no further request goes out, the wait for an answer
// ends (a write's echo is still awaited as long as it takes on the line,
// unless a second stop request comes), every port is closed as usual (its
// line settings put back, its hold released), the tool says what each
// module got and ends with status 130. Until the first port is opened nothing needs
// putting back, so until then a stop request ends the tool at once, as
// usual (one waiting for a profile on stdin, for instance).

#include <string>

#include "tools/cli/exit_status.h"

namespace cli {

// From now on stop requests are caught; called before a port is opened or a
// file is made.
void CatchInterruptions();

// A stop request is the run's normal end (monitor): the status does not
// turn to 130 for it.
void ExpectStopRequests();
bool StopRequestsExpected();

// Whether a stop request has come.
bool Interrupted();

// How many stop requests have come.
unsigned StopRequestCount();

// "interrupted by SIGINT".
std::string InterruptionText();

// Failure(kInterrupted): "<what>: interrupted by SIGINT: <state>", where
// `what` is the port (or file) and `state` what it got ("not written").
Failure Interruption(const std::string& what, const std::string& state);

// Throws Interruption(what, state) once a stop request has come: the check
// before each request goes out.
void StopIfInterrupted(const std::string& what, const std::string& state);

}  // namespace cli
