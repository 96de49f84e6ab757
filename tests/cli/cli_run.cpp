#include "tests/cli/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace cli_test {

namespace {

constexpr auto kPatience = std::chrono::seconds(30);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What waits on the terminal's master side, without waiting for more.
void Drain(int master, std::string& text) {
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLIN) == 0) return;
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) return;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Runs the CLI; with `terminal` (the slave side of a pseudo-terminal whose
// master is `master`) as its stderr, read from the master while it runs.
CliResult Run(const std::vector<std::string>& args, const std::string& runtimeDirectory,
              const std::string& input, int terminal, int master) {
  const std::string in = runtimeDirectory + "/cli.in";
  const std::string out = runtimeDirectory + "/cli.out";
  const std::string err = runtimeDirectory + "/cli.err";
  std::ofstream(in) << input;

  std::vector<std::string> words{VESK7T_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string runtime = "XDG_RUNTIME_DIR=" + runtimeDirectory;

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int i = ::open(in.c_str(), O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (i < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(i, STDIN_FILENO);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(terminal >= 0 ? terminal : e, STDERR_FILENO);
    ::putenv(const_cast<char*>(runtime.c_str()));
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  CliResult result;
  if (pid < 0) return result;
  std::string terminalText;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int status = 0;
  for (;;) {
    if (master >= 0) Drain(master, terminalText);
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.exitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  if (master >= 0) {
    Drain(master, terminalText);
    result.err = WithoutCarriageReturns(terminalText);
  }
  return result;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& runtimeDirectory,
                 const std::string& input) {
  return Run(args, runtimeDirectory, input, -1, -1);
}

CliResult RunCliWithTerminal(const std::vector<std::string>& args, const std::string& runtimeDirectory) {
  CliResult result;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return result;
  char name[64];
  if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0) {
    const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
      result = Run(args, runtimeDirectory, "", terminal, master);
      ::close(terminal);
    }
  }
  ::close(master);
  return result;
}

}  // namespace cli_test
