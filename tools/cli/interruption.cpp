/*
 * Wraps the platform's stop-request handling into the tool's checks and its Failure with status
 * 130. A process-wide atomic flag marks runs in which a stop request is the expected way to end.
 */
#include "tools/cli/interruption.h"

#include <atomic>

#include "platform/stop_requests.h"

namespace cli {

void CatchInterruptions() { platform::CatchStopRequests(); }

namespace {
// Atomic, so any thread can set or read it without a lock.
std::atomic<bool> g_stopExpected{false};
}  // namespace

void ExpectStopRequests() { g_stopExpected = true; }

bool StopRequestsExpected() { return g_stopExpected; }

// A stop request counts as having come once the platform names one, that is, once its name is
// non-empty.
bool Interrupted() { return !platform::StopRequest().empty(); }

unsigned StopRequestCount() { return platform::StopRequestCount(); }

std::string InterruptionText() { return "interrupted by " + platform::StopRequest(); }

Failure Interruption(const std::string& what, const std::string& state) {
  // For example, "COM3: interrupted by SIGINT: not written".
  return Failure(ExitStatus::kInterrupted, what + ": " + InterruptionText() + ": " + state);
}

void StopIfInterrupted(const std::string& what, const std::string& state) {
  if (Interrupted()) throw Interruption(what, state);
}

}  // namespace cli
