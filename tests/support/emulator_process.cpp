/*
 * Runs the module emulator as a forked child, with its stdout on a pipe and its stderr in a file,
 * reads the port lines it prints, and waits for it or stops it within a fixed patience. Launch
 * must come first; the pid, the pidfd and the pipe's read end are the state that the other methods
 * and the destructor share. Waits use the pidfd when the kernel gives one and otherwise poll
 * waitpid. RunToEnd chains Launch, AwaitExit and the rest of stdout for runs that end by
 * themselves.
 */
#include "tests/support/emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/posix/deadline.h"

namespace test_support {

namespace {

// The limit for each single wait: one readability wait or one Reap.
constexpr int kPatienceMs = 15000;

// True when `fd` became readable within `ms`.
bool AwaitReadable(int fd, int ms) {
  return platform::WaitUntil(fd, POLLIN, platform::Deadline(std::chrono::milliseconds(ms))) > 0;
}

// Waits for `pid` to end within the patience: its wait status, or -1.
int Reap(pid_t pid, int pidFd) {
  int status = 0;
  if (pidFd >= 0) {
    // A pidfd turns readable once the child has exited, so the waitpid that follows returns
    // without blocking.
    if (!AwaitReadable(pidFd, kPatienceMs)) return -1;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
  }
  // No pidfd (old kernel): look again every few milliseconds, within the patience.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // waitpid fails when `pid` is not, or is no longer, a child of this process.
    if (done < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// "COM<n> /dev/<name>", or a tap's "COM<n> /dev/<name> tap", nothing more.
// (With --tap the taps' lines follow the modules'.)
bool ParsePortLine(std::string line, std::uint32_t& number, std::string& device) {
  // Dropping the suffix lets tap lines parse like module lines: "COM12 /dev/pts/3 tap" gives 12
  // and "/dev/pts/3". m_line keeps the caller's copy unchanged.
  if (line.ends_with(" tap")) line.resize(line.size() - 4);
  const std::size_t space = line.find(' ');
  if (!line.starts_with("COM") || space == std::string::npos || space == 3) return false;
  const std::string digits = line.substr(3, space - 3);
  if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 3) return false;
  device = line.substr(space + 1);
  if (!device.starts_with("/dev/") || device.size() == 5 ||
      device.find_first_of(" \t") != std::string::npos) {
    return false;
  }
  // `digits` holds one to three decimal digits here, because `space == 3` was rejected, so the
  // number is at most 999.
  number = static_cast<std::uint32_t>(std::stoul(digits));
  return true;
}

std::string DrainPipe(int fd) {
  std::string text;
  char buffer[4096];
  // This ends at end of file (read returns 0), on a read error, or when nothing arrives within the
  // patience.
  while (AwaitReadable(fd, kPatienceMs)) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

EmulatorProcess::~EmulatorProcess() {
  // Signal reaps the child and clears m_pid; SIGTERM is sent only while a child is running.
  if (m_pid > 0) Signal(SIGTERM);
  if (m_stdout >= 0) ::close(m_stdout);
  if (m_pidFd >= 0) ::close(m_pidFd);
}

testing::AssertionResult EmulatorProcess::Launch(const std::vector<std::string>& args,
                                                 const std::string& errorFile) {
  m_errorFile = errorFile;
  std::vector<std::string> words{VESK7T_MODULE_PATH};
  if (m_anyRate) words.emplace_back("--any-rate");
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return testing::AssertionFailure() << "pipe2: " << errno;
  // The error file is truncated on each launch, so it holds only this run's stderr.
  const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (err < 0) return testing::AssertionFailure() << "cannot create " << errorFile;

  // The parent's pid is taken before the fork so the child can compare it with its own parent.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls here. If the test dies, so does the
    // emulator, through its clean stop.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the test died before prctl took effect, no death signal would ever arrive, so the child
    // leaves at once.
    if (::getppid() != parent) ::_exit(126);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err);
  // The parent closes its copies of the pipe's write end and the error file first. The child then
  // holds the only writer, so the pipe reaches end of file when the child ends.
  if (pid < 0) {
    ::close(out[0]);
    return testing::AssertionFailure() << "fork failed";
  }
  m_pid = pid;
  m_stdout = out[0];
  // Gets -1 where the kernel lacks pidfd_open; Reap then falls back to polling.
  m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return testing::AssertionSuccess();
}

testing::AssertionResult EmulatorProcess::AwaitPortLines(std::size_t count) {
  std::string text;
  // Reads arrive in arbitrary chunks, so bytes accumulate until `count` newlines have arrived.
  while (static_cast<std::size_t>(std::ranges::count(text, '\n')) < count) {
    if (!AwaitReadable(m_stdout, kPatienceMs)) {
      return testing::AssertionFailure() << "not all lines from the emulator in time: \"" << text << "\"";
    }
    char buffer[256];
    const ssize_t got = ::read(m_stdout, buffer, sizeof buffer);
    if (got <= 0) {
      return testing::AssertionFailure()
             << "the emulator ended without its lines; it said: " << ReadFileText(m_errorFile);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // A trailing partial line means the emulator printed more than the expected lines.
  if (text.back() != '\n') return testing::AssertionFailure() << "unexpected output: \"" << text << "\"";
  m_ports.clear();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    Port port;
    if (!ParsePortLine(line, port.number, port.device)) {
      return testing::AssertionFailure() << "unexpected output: \"" << text << "\"";
    }
    if (m_ports.empty()) m_line = line;
    m_ports.push_back(std::move(port));
  }
  // Extra complete lines that came with the last read fail here.
  if (m_ports.size() != count) {
    return testing::AssertionFailure() << "unexpected output: \"" << text << "\"";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult EmulatorProcess::Start(const std::vector<std::string>& args,
                                                const std::string& errorFile) {
  testing::AssertionResult launched = Launch(args, errorFile);
  if (!launched) return launched;
  return AwaitPortLine();
}

int EmulatorProcess::Signal(int signal) {
  if (m_pid <= 0) return -1;
  ::kill(m_pid, signal);
  int status = Reap(m_pid, m_pidFd);
  // Reap timed out: a SIGKILL and a blocking waitpid reclaim the child, and -1 still reports the
  // missed patience.
  if (status == -1) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    status = -1;
  }
  m_pid = -1;
  return status;
}

int EmulatorProcess::AwaitExit() {
  if (m_pid <= 0) return -1;
  const int status = Reap(m_pid, m_pidFd);
  if (status == -1) {
    // Signal kills and reaps the child and resets m_pid.
    Signal(SIGKILL);
    return -1;
  }
  m_pid = -1;
  return status;
}

// This reaches end of file only after the child has gone; while it still runs, the read blocks
// until the patience runs out.
std::string EmulatorProcess::RemainingOutput() { return m_stdout >= 0 ? DrainPipe(m_stdout) : ""; }

Finished RunToEnd(const std::vector<std::string>& args, const std::string& scratchDirectory) {
  Finished finished;
  EmulatorProcess process;
  const std::string errorFile = scratchDirectory + "/run-to-end.err";
  if (!process.Launch(args, errorFile)) return finished;
  const int status = process.AwaitExit();
  // The pipe holds all it wrote; the writer has gone, so this ends at EOF.
  finished.out = process.RemainingOutput();
  finished.err = ReadFileText(errorFile);
  // -1 covers a failed launch, an exit that missed the patience, and death by a signal.
  finished.exitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return finished;
}

}  // namespace test_support
