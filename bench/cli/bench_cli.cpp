// How long `vesk7t-cli read` takes from process start to exit at 9600 Bd,
// against the emulated module with its line paced at line speed both ways:
// the 25-byte request and the 25-byte answer take 52.1 ms on the line, the
// rest is the tool's own (start-up, opening the port, reading, closing).
//
// Prints "name value" lines for the benchmark report:
//   cli_read_median_ms, cli_read_min_ms, cli_read_p90_ms, cli_read_max_ms,
//   cli_read_runs, line_time_ms
// Usage: bench_cli [--runs N]   (default 30)

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 9600;
// 50 bytes of 10 bits (start, 8 data, stop) at 9600 Bd.
constexpr double kLineTimeMs = 50.0 * 10.0 * 1000.0 / kBaud;

struct Emulator {
  pid_t pid = -1;
  std::string device;
};

// Starts the emulated module in `portDirectory`; its one line names the device.
Emulator StartEmulator(const std::string& portDirectory) {
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    const std::string baud = std::to_string(kBaud);
    ::execl(VESK7T_MODULE_PATH, VESK7T_MODULE_PATH, "--port-dir", portDirectory.c_str(), "--baud",
            baud.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  const std::size_t space = line.find(' ');
  if (space == std::string::npos) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return {};
  }
  return {pid, line.substr(space + 1)};
}

// One `vesk7t-cli read -p device`, from fork to reaped exit, in milliseconds;
// negative when it failed.
double TimeOneRead(const std::string& device) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execl(VESK7T_CLI_PATH, VESK7T_CLI_PATH, "read", "-p", device.c_str(), "-b", "9600",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

double At(const std::vector<double>& sorted, double fraction) {
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_cli [--runs N]\n");
      return 2;
    }
  }
  char directory[] = "/tmp/vesk7t-bench-cli-XXXXXX";
  if (::mkdtemp(directory) == nullptr) return 1;
  const std::string ports = std::string(directory) + "/ports";
  ::mkdir(ports.c_str(), 0700);

  const Emulator emulator = StartEmulator(ports);
  if (emulator.pid < 0) {
    std::fprintf(stderr, "bench_cli: the emulated module did not start\n");
    return 1;
  }
  std::fprintf(stderr, "bench_cli: %d runs of vesk7t-cli read at %d Bd against %s\n", runs, kBaud,
               emulator.device.c_str());
  TimeOneRead(emulator.device);  // warm the caches once; not counted
  std::vector<double> times;
  int failures = 0;
  for (int i = 0; i < runs; ++i) {
    const double ms = TimeOneRead(emulator.device);
    if (ms < 0) {
      ++failures;
    } else {
      times.push_back(ms);
    }
  }
  ::kill(emulator.pid, SIGTERM);
  ::waitpid(emulator.pid, nullptr, 0);
  ::rmdir(ports.c_str());
  ::rmdir(directory);
  if (times.empty() || failures > 0) {
    std::fprintf(stderr, "bench_cli: %d of %d reads failed\n", failures, runs);
    return 1;
  }
  std::sort(times.begin(), times.end());
  std::printf("cli_read_median_ms %.3f\n", At(times, 0.5));
  std::printf("cli_read_min_ms %.3f\n", times.front());
  std::printf("cli_read_p90_ms %.3f\n", At(times, 0.9));
  std::printf("cli_read_max_ms %.3f\n", times.back());
  std::printf("cli_read_runs %zu\n", times.size());
  std::printf("line_time_ms %.3f\n", kLineTimeMs);
  return 0;
}
