#pragma once
// The exit statuses of vesk7t-cli, and the one exception that carries a
// failure with its status up to main, which prints its message on stderr.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// The statuses; kExitStatusTexts below says what each means.
enum class ExitStatus : int {
  kSuccess = 0,
  kUsage = 1,
  kInvalidValue = 2,
  kPortFailed = 3,
  kNoAnswer = 4,
  kBadAnswer = 5,
  kMismatch = 6,
  kNotFound = 7,
  kInterrupted = 130,  // 128 + SIGINT, as a shell reports a program Ctrl-C ended
};

class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& message)
      : std::runtime_error(message), m_status(status) {}
  ExitStatus Status() const { return m_status; }

 private:
  ExitStatus m_status;
};

// A status in a few words, where one result lists several ("no answer"),
// and what it means, for --help and the man page.
struct ExitStatusText {
  ExitStatus status;
  std::string_view reason;
  std::string_view meaning;
};

inline constexpr std::array<ExitStatusText, 9> kExitStatusTexts = {{
    {ExitStatus::kSuccess, "success", "success"},
    {ExitStatus::kUsage, "usage",
     "usage: unknown command or option, missing argument; or standard output cannot be written "
     "(the results then go to stderr)"},
    {ExitStatus::kInvalidValue, "invalid value",
     "invalid value or profile (checked before the port is opened)"},
    {ExitStatus::kPortFailed, "port failed",
     "the port cannot be opened or used, a profile cannot be read, or the record a write would "
     "replace cannot be kept (nothing is written then; the system's reason on stderr)"},
    {ExitStatus::kNoAnswer, "no answer", "no answer within the timeout"},
    {ExitStatus::kBadAnswer, "bad answer", "an answer with a bad checksum, or malformed"},
    {ExitStatus::kMismatch, "holds other values",
     "the module holds something other than what was written"},
    {ExitStatus::kNotFound, "not found",
     "detect or --detect: the module answers at none of the settings tried"},
    {ExitStatus::kInterrupted, "interrupted",
     "interrupted by SIGINT, SIGTERM or SIGHUP: no request sent after it, the ports put back "
     "as found; what each module got is said"},
}};

constexpr std::string_view StatusReason(ExitStatus status) {
  for (const ExitStatusText& text : kExitStatusTexts) {
    if (text.status == status) return text.reason;
  }
  return "failed";
}

// "Exit status:" and one line per status, as --help ends.
inline std::string ExitStatusHelp() {
  std::string help = "Exit status:";
  for (const ExitStatusText& text : kExitStatusTexts) {
    help += "\n  " + std::to_string(static_cast<int>(text.status)) + "  " + std::string(text.meaning);
  }
  return help;
}

}  // namespace cli
