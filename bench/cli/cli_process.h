#pragma once
// One run of vesk7t-cli as a child process, timed from fork to reaped exit,
// with what the system accounted for it. Shared by the measuring programs
// of bench/cli.

#include <string>
#include <vector>

namespace bench {

struct CliRun {
  double ms = -1;        // fork to reaped exit; negative when it could not start
  int exitStatus = -1;   // -1 when it did not exit by itself (a signal)
  double peakRssMb = 0;  // the child's peak resident memory (ru_maxrss)
};

// Runs `cli` with `args`; its stdout and stderr go to /dev/null.
CliRun RunCliOnce(const std::string& cli, const std::vector<std::string>& args);

// For execv: pointers into `words`, ended by a null.
std::vector<char*> Argv(std::vector<std::string>& words);

}  // namespace bench
