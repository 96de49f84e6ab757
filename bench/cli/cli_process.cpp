/*
 * Runs the command-line tool once as a child with its output discarded, timing it from just before
 * fork until wait4 reaps it, and takes its exit status and peak memory from that reap.
 */
#include "bench/cli/cli_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace bench {

// The pointers point into the strings of words, so words must outlive the result and keep its
// strings unchanged.
std::vector<char*> Argv(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

CliRun RunCliOnce(const std::string& cli, const std::vector<std::string>& args) {
  std::vector<std::string> words = {cli};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv = Argv(words);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  CliRun run;
  run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // On Linux ru_maxrss counts kilobytes, so 8192 becomes 8.0.
  run.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

}  // namespace bench
