#pragma once
// Runs the real vesk7t-cli binary as a child process and keeps what it says.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace cli_test {

struct CliResult {
  int exitCode = -1;  // -1 when it did not exit by itself (killed by a signal, or not in time)
  std::string out;
  std::string err;
  std::chrono::milliseconds took{0};  // from its start to its end
  // Its peak resident memory (VmHWM) as the kernel counted it, in KiB; the
  // forked copy of the test program before the exec counts too.
  long peakResidentKiB = 0;
};

// Runs vesk7t-cli with `args`, `input` on its stdin and XDG_RUNTIME_DIR set to
// `runtimeDirectory` (so COM<n> resolves in that directory's port directory).
CliResult RunCli(const std::vector<std::string>& args, const std::string& runtimeDirectory,
                 const std::string& input = "");

// The same with `environment` ("NAME=value" each) added.
CliResult RunCliWithEnvironment(const std::vector<std::string>& args, const std::string& runtimeDirectory,
                                const std::vector<std::string>& environment,
                                const std::string& input = "");

// The same with stderr on a pseudo-terminal, as a user at a terminal sees it
// (the terminal's CR LF read back as LF); stdin is empty.
CliResult RunCliWithTerminal(const std::vector<std::string>& args, const std::string& runtimeDirectory);

// The same with stdout a pipe whose reader has gone (`... | head -n 0`);
// `out` stays empty.
CliResult RunCliWithClosedStdout(const std::vector<std::string>& args,
                                 const std::string& runtimeDirectory);

// vesk7t-cli started as RunCli starts it, left running, for a test that acts
// while it runs (sends it a stop signal once its request has arrived) or
// runs several at once.
class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& args, const std::string& runtimeDirectory);
  ~CliProcess();  // killed when it still runs
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Signal(int signal) const;
  // Waits for its end (killing it when it does not come in time).
  CliResult Finish();

 private:
  std::string m_out;  // the files its stdout and stderr go to
  std::string m_err;
  pid_t m_pid = -1;
  std::chrono::steady_clock::time_point m_started;
};

}  // namespace cli_test
