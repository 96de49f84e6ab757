#pragma once
// The exit statuses of vesk7t-cli, and the one exception that carries a
// failure with its status up to main, which prints its message on stderr.

#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

enum class ExitStatus : int {
  kSuccess = 0,
  kUsage = 1,         // the command line itself is wrong
  kInvalidValue = 2,  // a value or profile is refused; checked before the port is opened
  kPortFailed = 3,    // the port cannot be opened or used
  kNoAnswer = 4,      // no answer within the timeout
  kBadAnswer = 5,     // an answer with a bad checksum, or malformed
  kMismatch = 6,      // the module holds something other than what was written
  kNotFound = 7,      // detect: no setting of the PC side gets an answer
};

class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& message)
      : std::runtime_error(message), m_status(status) {}
  ExitStatus Status() const { return m_status; }

 private:
  ExitStatus m_status;
};

// A status in a few words, where one result lists several: "no answer".
constexpr std::string_view StatusReason(ExitStatus status) {
  switch (status) {
    case ExitStatus::kSuccess:
      return "success";
    case ExitStatus::kUsage:
      return "usage";
    case ExitStatus::kInvalidValue:
      return "invalid value";
    case ExitStatus::kPortFailed:
      return "port failed";
    case ExitStatus::kNoAnswer:
      return "no answer";
    case ExitStatus::kBadAnswer:
      return "bad answer";
    case ExitStatus::kMismatch:
      return "holds other values";
    case ExitStatus::kNotFound:
      return "not found";
  }
  return "failed";
}

// The exit statuses, for --help and the man page.
inline constexpr const char* kExitStatusHelp = R"(Exit status:
  0  success
  1  usage: unknown command or option, missing argument
  2  invalid value or profile (checked before the port is opened)
  3  the port cannot be opened or used (the system's reason on stderr)
  4  no answer within the timeout
  5  an answer with a bad checksum, or malformed
  6  the module holds something other than what was written
  7  detect: the module answers at none of the settings tried)";

}  // namespace cli
