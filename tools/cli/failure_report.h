#pragma once
// What a command had done when it failed, so that with --json it still
// prints one object: the exit status, the step it was at and the message
// stderr shows, with what it had learned by then (the port, the record read
// before a write). Commands say each step as they reach it. Safe from any
// thread (provision writes modules side by side; its own array says what
// each got, so it is left out of this object).

#include <string>
#include <string_view>

#include "tools/cli/exit_status.h"
#include "tools/cli/parameters.h"

namespace cli {

// The steps, as "step" names them.
inline constexpr std::string_view kStepChecking = "checking the options";
inline constexpr std::string_view kStepReadingProfile = "reading the profile";
inline constexpr std::string_view kStepOpening = "opening";
inline constexpr std::string_view kStepDetecting = "detecting";
inline constexpr std::string_view kStepReading = "reading";
inline constexpr std::string_view kStepKeepingBackup = "keeping the backup";
inline constexpr std::string_view kStepWriting = "writing";
inline constexpr std::string_view kStepEcho = "waiting for the write's echo";
inline constexpr std::string_view kStepReadingBack = "reading back";

// The step the command is at from now on.
void SetStep(std::string_view step);

// Adds `facts` (an object) to what the failure object carries.
void Learn(const Json& facts);

// Forgets the step and the facts: the start of a run.
void ResetFailureReport();

// {"exit_code": N, "status": "no answer", "step": ..., "message": ...} and
// the facts learned; the message one line, as stderr shows it.
Json FailureJson(ExitStatus status, const std::string& message);

}  // namespace cli
