#pragma once
// Runs the real vesk7t-cli binary as a child process and keeps what it says.

#include <string>
#include <vector>

namespace cli_test {

struct CliResult {
  int exitCode = -1;  // -1 when it did not exit by itself in time
  std::string out;
  std::string err;
};

// Runs vesk7t-cli with `args`, `input` on its stdin and XDG_RUNTIME_DIR set to
// `runtimeDirectory` (so COM<n> resolves in that directory's port directory).
CliResult RunCli(const std::vector<std::string>& args, const std::string& runtimeDirectory,
                 const std::string& input = "");

// The same with stderr on a pseudo-terminal, as a user at a terminal sees it
// (the terminal's CR LF read back as LF); stdin is empty.
CliResult RunCliWithTerminal(const std::vector<std::string>& args, const std::string& runtimeDirectory);

}  // namespace cli_test
