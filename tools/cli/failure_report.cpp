/*
 * Keeps one process-wide record of the current step and the facts learned so far, both guarded by
 * a single mutex so that any thread may update them. SetStep and Learn add to the record as a
 * command goes on, ResetFailureReport clears it at the start of a run, and FailureJson reads it to
 * build the object printed on failure.
 */
#include "tools/cli/failure_report.h"

#include <mutex>

#include "tools/cli/shown_text.h"

namespace cli {

namespace {

std::mutex g_lock;
// Starts at the same step ResetFailureReport returns to, so a failure before any reset still names
// a step.
std::string g_step(kStepChecking);  // guarded by g_lock
Json g_learned = Json::object();    // guarded by g_lock

}  // namespace

void SetStep(std::string_view step) {
  std::lock_guard guard(g_lock);
  g_step = step;
}

void Learn(const Json& facts) {
  std::lock_guard guard(g_lock);
  // Later facts replace earlier ones with the same key.
  g_learned.update(facts);
}

void ResetFailureReport() {
  std::lock_guard guard(g_lock);
  g_step = kStepChecking;
  g_learned = Json::object();
}

Json FailureJson(ExitStatus status, const std::string& message) {
  std::lock_guard guard(g_lock);
  Json result = {{"exit_code", static_cast<int>(status)},
                 {"status", std::string(StatusReason(status))},
                 {"step", g_step},
                 {"message", ShownMessage(message)}};
  // Learned facts never replace the four fixed keys: a fact named "step" or "message" is dropped
  // here.
  for (const auto& [key, value] : g_learned.items()) {
    if (!result.contains(key)) result[key] = value;
  }
  return result;
}

}  // namespace cli
