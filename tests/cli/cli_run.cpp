#include "tests/cli/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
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

// Where one run keeps its stdin, stdout and stderr: files of its own in the
// runtime directory, so that runs side by side do not mix.
struct RunFiles {
  explicit RunFiles(const std::string& runtimeDirectory) {
    static std::atomic<unsigned> runs{0};
    const std::string stem = runtimeDirectory + "/cli-" + std::to_string(runs++);
    in = stem + ".in";
    out = stem + ".out";
    err = stem + ".err";
  }
  std::string in, out, err;
};

// Starts the CLI with stdin, stdout and stderr on `files`, except where `out`
// or `err` name a descriptor to use instead.
pid_t Launch(const std::vector<std::string>& args, const std::string& runtimeDirectory,
             const RunFiles& files, const std::string& input, int out, int err,
             std::vector<std::string> environment = {}) {
  std::ofstream(files.in) << input;

  std::vector<std::string> words{VESK7T_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string runtime = "XDG_RUNTIME_DIR=" + runtimeDirectory;
  // Backups of the records written go there too, not to the user's home.
  const std::string state = "XDG_STATE_HOME=" + runtimeDirectory + "/state";

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int i = ::open(files.in.c_str(), O_RDONLY);
    const int o = out >= 0 ? out : ::open(files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = err >= 0 ? err : ::open(files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (i < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(i, STDIN_FILENO);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    // The test runner's own handling of the stop signals is no part of the run.
    for (const int n : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(n, SIG_DFL);
    ::putenv(const_cast<char*>(runtime.c_str()));
    ::putenv(const_cast<char*>(state.c_str()));
    // The tool's own defaults only where a test sets them, not the user's.
    for (const char* name : {"VESK7T_PORT", "VESK7T_BAUD", "VESK7T_PARITY"}) ::unsetenv(name);
    for (std::string& variable : environment) ::putenv(variable.data());
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

using Clock = std::chrono::steady_clock;

// How a run ended: its status (-1 unless it exited by itself in time), how
// long it took from `started`, and its peak memory.
struct Ended {
  int exitCode = -1;
  std::chrono::milliseconds took{0};
  long peakResidentKiB = 0;
};

// Waits for the end of `pid`, started at `started`, reading the terminal's
// `master` side (when given) meanwhile.
Ended Await(pid_t pid, Clock::time_point started, int master, std::string& terminalText) {
  const auto deadline = Clock::now() + kPatience;
  int status = 0;
  rusage usage{};
  Ended ended;
  for (;;) {
    if (master >= 0) Drain(master, terminalText);
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return ended;
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (master >= 0) Drain(master, terminalText);
  ended.exitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  ended.peakResidentKiB = usage.ru_maxrss;  // kilobytes on Linux
  return ended;
}

CliResult Collect(const Ended& ended, const RunFiles& files) {
  CliResult result;
  result.exitCode = ended.exitCode;
  result.took = ended.took;
  result.peakResidentKiB = ended.peakResidentKiB;
  result.out = ReadAll(files.out);
  result.err = ReadAll(files.err);
  return result;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& runtimeDirectory,
                 const std::string& input) {
  return RunCliWithEnvironment(args, runtimeDirectory, {}, input);
}

CliResult RunCliWithEnvironment(const std::vector<std::string>& args, const std::string& runtimeDirectory,
                                const std::vector<std::string>& environment, const std::string& input) {
  const RunFiles files(runtimeDirectory);
  const auto started = Clock::now();
  const pid_t pid = Launch(args, runtimeDirectory, files, input, -1, -1, environment);
  if (pid < 0) return {};
  std::string none;
  return Collect(Await(pid, started, -1, none), files);
}

CliResult RunCliWithTerminal(const std::vector<std::string>& args, const std::string& runtimeDirectory) {
  CliResult result;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return result;
  char name[64];
  if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof name) == 0) {
    const int terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) {
      const RunFiles files(runtimeDirectory);
      const auto started = Clock::now();
      const pid_t pid = Launch(args, runtimeDirectory, files, "", -1, terminal);
      ::close(terminal);
      if (pid >= 0) {
        std::string terminalText;
        result = Collect(Await(pid, started, master, terminalText), files);
        result.err = WithoutCarriageReturns(terminalText);
      }
    }
  }
  ::close(master);
  return result;
}

CliResult RunCliWithClosedStdout(const std::vector<std::string>& args,
                                 const std::string& runtimeDirectory) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
  ::close(pipe[0]);
  const RunFiles files(runtimeDirectory);
  const auto started = Clock::now();
  const pid_t pid = Launch(args, runtimeDirectory, files, "", pipe[1], -1);
  ::close(pipe[1]);
  if (pid < 0) return {};
  std::string none;
  CliResult result = Collect(Await(pid, started, -1, none), files);
  result.out.clear();
  return result;
}

CliProcess::CliProcess(const std::vector<std::string>& args, const std::string& runtimeDirectory) {
  const RunFiles files(runtimeDirectory);
  m_out = files.out;
  m_err = files.err;
  m_started = Clock::now();
  m_pid = Launch(args, runtimeDirectory, files, "", -1, -1);
}

CliProcess::~CliProcess() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGKILL);
  ::waitpid(m_pid, nullptr, 0);
}

void CliProcess::Signal(int signal) const {
  if (m_pid > 0) ::kill(m_pid, signal);
}

CliResult CliProcess::Finish() {
  if (m_pid <= 0) return {};
  std::string none;
  const Ended ended = Await(m_pid, m_started, -1, none);
  m_pid = -1;
  CliResult result;
  result.exitCode = ended.exitCode;
  result.took = ended.took;
  result.peakResidentKiB = ended.peakResidentKiB;
  result.out = ReadAll(m_out);
  result.err = ReadAll(m_err);
  return result;
}

}  // namespace cli_test
