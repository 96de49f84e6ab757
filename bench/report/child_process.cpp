/*
 * Runs a program with its standard output sent into a pipe and collects that output, within a time
 * limit. The child is started in a process group of its own; `Pipe` owns both pipe ends until
 * scope exit. The parent reads until end of file or the deadline, kills the whole group if time
 * ran out, then always reaps the child. Its exit status or ending signal becomes `failure` text,
 * and a timeout message takes precedence.
 */
#include "bench/report/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/posix/deadline.h"

// The parent's environment, passed on unchanged to the child by posix_spawnp.
extern char** environ;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Owns both pipe descriptors and closes whichever is still open; -1 means the end is already
// closed or was never opened.
struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

std::string SystemText(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Reads until end of file or the deadline; false when the deadline came first.
bool ReadAll(int fd, Clock::time_point deadline, std::string& out) {
  std::array<char, 4096> buffer{};
  // The remaining time is rounded up to whole milliseconds, so 0.4 ms left becomes a 1 ms wait
  // rather than 0.
  const platform::Deadline until(std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
  for (;;) {
    const int ready = platform::WaitUntil(fd, POLLIN, until);
    if (ready == 0) return false;
    // A negative wait result is treated like end of file, so it returns true and is never reported
    // as a timeout.
    if (ready < 0) return true;
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes means end of file; any other read error also ends reading with true.
    if (got <= 0) return true;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace

ChildOutput RunChild(const std::vector<std::string>& argv, std::chrono::seconds limit) {
  ChildOutput result;
  if (argv.empty()) {
    result.failure = "nothing to run";
    return result;
  }
  Pipe pipe;
  int ends[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child after exec. The dup2 onto standard
  // output makes a descriptor without that flag, so only stdout stays connected to the pipe.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    result.failure = SystemText("pipe", errno);
    return result;
  }
  pipe.read = ends[0];
  pipe.write = ends[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe.write, STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 makes the child's pid its group id, so kill(-pid) below reaches the child and
  // any descendants that stay in that group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns an error number instead of setting errno, so that value is what gets
  // formatted.
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    result.failure = SystemText(argv[0], spawned);
    return result;
  }
  ::close(pipe.write);
  // The parent must drop its write end, or the pipe never reaches end of file and every run would
  // wait out the full limit. Setting -1 stops ~Pipe from closing it a second time.
  pipe.write = -1;

  if (!ReadAll(pipe.read, Clock::now() + limit, result.out)) {
    ::kill(-pid, SIGKILL);
    result.failure = argv[0] + " did not finish within " + std::to_string(limit.count()) + " s";
  }
  int status = 0;
  // The child is reaped even after a timeout; SIGKILL cannot be caught, so this wait ends once the
  // child is gone.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // After a signal, exitStatus stays -1, and an earlier timeout message is kept in place of the
  // signal text.
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
    if (result.failure.empty() && result.exitStatus != 0) {
      result.failure = argv[0] + " exited with status " + std::to_string(result.exitStatus);
    }
  } else if (WIFSIGNALED(status) && result.failure.empty()) {
    result.failure = argv[0] + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                     strsignal(WTERMSIG(status)) + ")";
  }
  return result;
}

}  // namespace bench
