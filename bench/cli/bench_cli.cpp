// How long vesk7t-cli takes from process start to exit against emulated
// modules that keep their own UART rate and pace their line at it, both ways:
//
// - `read` at 9600 Bd: the 25-byte request and the 25-byte answer take
//   52.1 ms on the line, the rest is the tool's own (start-up, opening the
//   port, reading, closing);
// - `detect` of a module at 9600 Bd, parity none: the first setting tried
//   answers, with a record that names that setting, so one Read All: 52.1 ms
//   of line;
// - `detect` of a module at 1200 Bd: seven settings that stay silent, each
//   waited for as long as a Read All and its answer take at its rate, then
//   one Read All at 1200 Bd: 833 ms of line, plus the tool's margin on each
//   silent try;
// - `provision --force` of 1, 8 and 32 modules at 9600 Bd, served by one
//   emulator (--count 32): each module on its own line gets the read, the
//   write and the read-back, 156.3 ms of line, all at once, so the line,
//   not the number of modules, should set the time. The profile is what
//   `export` reads from a module at 9600 Bd, so the modules hold it already
//   and stay at 9600 Bd run after run: --force writes all the same;
// - `write` of a value the module holds and `import` of the profile it
//   holds: one Read All, 52.1 ms of line, and nothing written;
// - `provision` (without --force) of 1 and 32 modules that hold the profile:
//   one Read All each, all at once.
// The records the writes replace are kept in the run's own directory.
//
// Prints "name value" lines for the benchmark report: for each of cli_read,
// cli_detect_9600 and cli_detect_1200, <name>_median_ms, <name>_min_ms,
// <name>_p90_ms, <name>_max_ms, <name>_runs and <name>_line_time_ms;
// the same for cli_provision_1, cli_provision_8 and cli_provision_32, for
// cli_write_held and cli_import_held, and for cli_provision_held_1 and
// cli_provision_held_32;
// cli_detect_1200_margin_ms (the silent tries' margins together); and
// line_time_ms (the read's).
// Usage: bench_cli [--runs N] [--slow-runs N]
//   --runs       runs of the read, the detect at 9600 Bd and each provision
//                (default 30)
//   --slow-runs  runs of the detect at 1200 Bd (default 7)

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/cli/cli_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// A Read All on the line: the request and the answer, 25 bytes each, of 10
// bits (start, 8 data, stop) at parity none.
constexpr double kReadAllBits = 50.0 * 10.0;

double ReadAllMs(double baud) { return kReadAllBits * 1000.0 / baud; }

// The rates detect tries before 1200 Bd, in its order, at parity none.
constexpr std::array kRatesBefore1200 = {9600, 115200, 57600, 38400, 19200, 4800, 2400};
constexpr int kMcuBaudCode1200 = 1;
// detect's own wait beyond the line on each try (its --margin default).
constexpr double kDetectMarginMs = 50;

double Detect1200LineMs() {
  double ms = ReadAllMs(1200);
  for (const int baud : kRatesBefore1200) ms += ReadAllMs(baud);
  return ms;
}

constexpr std::array kProvisionCounts = {1, 8, 32};
constexpr std::array kHeldProvisionCounts = {1, 32};

struct Emulator {
  pid_t pid = -1;
  std::vector<std::string> devices;  // one per module
};

// Starts `count` emulated modules in one process in `portDirectory`, with
// `more` arguments; their lines name the devices. No --any-rate: each keeps
// its own UART rate and paces its line at it.
Emulator StartEmulator(const std::string& portDirectory, int count,
                       const std::vector<std::string>& more = {}) {
  std::vector<std::string> words = {VESK7T_MODULE_PATH, "--port-dir", portDirectory, "--count",
                                    std::to_string(count)};
  words.insert(words.end(), more.begin(), more.end());
  std::vector<char*> argv = bench::Argv(words);

  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Emulator emulator{pid, {}};
  std::string line;
  char c = 0;
  while (static_cast<int>(emulator.devices.size()) < count && ::read(out[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) break;
    emulator.devices.push_back(line.substr(space + 1));
    line.clear();
  }
  ::close(out[0]);
  if (static_cast<int>(emulator.devices.size()) != count) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return {};
  }
  return emulator;
}

void Stop(const Emulator& emulator) {
  if (emulator.pid <= 0) return;
  ::kill(emulator.pid, SIGTERM);
  ::waitpid(emulator.pid, nullptr, 0);
}

// One `vesk7t-cli <args>`, from fork to reaped exit, in milliseconds;
// negative when it failed.
double TimeOneRun(const std::vector<std::string>& args) {
  const bench::CliRun run = bench::RunCliOnce(VESK7T_CLI_PATH, args);
  return run.exitStatus == 0 ? run.ms : -1;
}

double At(const std::vector<double>& sorted, double fraction) {
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(index, sorted.size() - 1)];
}

// Times `runs` runs of `args` (after one to warm the caches, not counted)
// and prints the figures as <name>_*; false when a run failed.
bool Measure(const std::string& name, int runs, const std::vector<std::string>& args, double lineTimeMs) {
  constexpr std::size_t kShown = 5;
  std::fprintf(stderr, "bench_cli: %d runs of vesk7t-cli", runs);
  for (std::size_t i = 0; i < std::min(args.size(), kShown); ++i)
    std::fprintf(stderr, " %s", args[i].c_str());
  if (args.size() > kShown) std::fprintf(stderr, " ... (%zu more)", args.size() - kShown);
  std::fprintf(stderr, "\n");
  TimeOneRun(args);
  std::vector<double> times;
  int failures = 0;
  for (int i = 0; i < runs; ++i) {
    const double ms = TimeOneRun(args);
    if (ms < 0) {
      ++failures;
    } else {
      times.push_back(ms);
    }
  }
  if (times.empty() || failures > 0) {
    std::fprintf(stderr, "bench_cli: %d of %d runs of %s failed\n", failures, runs, name.c_str());
    return false;
  }
  std::sort(times.begin(), times.end());
  std::printf("%s_median_ms %.3f\n", name.c_str(), At(times, 0.5));
  std::printf("%s_min_ms %.3f\n", name.c_str(), times.front());
  std::printf("%s_p90_ms %.3f\n", name.c_str(), At(times, 0.9));
  std::printf("%s_max_ms %.3f\n", name.c_str(), times.back());
  std::printf("%s_runs %zu\n", name.c_str(), times.size());
  std::printf("%s_line_time_ms %.3f\n", name.c_str(), lineTimeMs);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30;
  int slowRuns = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--runs" || arg == "--slow-runs") && i + 1 < argc) {
      (arg == "--runs" ? runs : slowRuns) = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_cli [--runs N] [--slow-runs N]\n");
      return 2;
    }
  }
  char directory[] = "/tmp/vesk7t-bench-cli-XXXXXX";
  if (::mkdtemp(directory) == nullptr) return 1;
  const std::string ports = std::string(directory) + "/ports";
  ::mkdir(ports.c_str(), 0700);
  // The kept records go here, not to the user's state directory.
  const std::string state = std::string(directory) + "/state";
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);

  const Emulator at9600 = StartEmulator(ports, 1);
  const Emulator at1200 =
      StartEmulator(ports, 1, {"--module-baud-code", std::to_string(kMcuBaudCode1200)});
  const Emulator fleet = StartEmulator(ports, kProvisionCounts.back());
  bool ok = at9600.pid > 0 && at1200.pid > 0 && fleet.pid > 0;
  if (!ok) std::fprintf(stderr, "bench_cli: the emulated modules did not start\n");
  const std::string profile = std::string(directory) + "/profile.json";
  if (ok) {
    const std::string& device = at9600.devices.front();
    ok &= Measure("cli_read", runs, {"read", "-p", device, "-b", "9600"}, ReadAllMs(9600));
    std::printf("line_time_ms %.3f\n", ReadAllMs(9600));
    ok &= Measure("cli_detect_9600", runs, {"detect", "-p", device}, ReadAllMs(9600));
    ok &= Measure("cli_detect_1200", slowRuns, {"detect", "-p", at1200.devices.front()},
                  Detect1200LineMs());
    std::printf("cli_detect_1200_margin_ms %.3f\n", kDetectMarginMs * kRatesBefore1200.size());
    if (TimeOneRun({"export", "-p", device, "-o", profile}) < 0) {
      std::fprintf(stderr, "bench_cli: export of the profile failed\n");
      ok = false;
    }
  }
  if (ok) {
    const std::string& device = at9600.devices.front();
    ok &= Measure("cli_write_held", runs, {"write", "-p", device, "-b", "9600", "--power", "7"},
                  ReadAllMs(9600));
    ok &= Measure("cli_import_held", runs, {"import", "-p", device, "-b", "9600", profile},
                  ReadAllMs(9600));
    for (const int count : kProvisionCounts) {
      std::vector<std::string> args = {"provision", "--force", "--profile", profile};
      args.insert(args.end(), fleet.devices.begin(), fleet.devices.begin() + count);
      ok &= Measure("cli_provision_" + std::to_string(count), runs, args, 3 * ReadAllMs(9600));
    }
    for (const int count : kHeldProvisionCounts) {
      std::vector<std::string> args = {"provision", "--profile", profile};
      args.insert(args.end(), fleet.devices.begin(), fleet.devices.begin() + count);
      ok &= Measure("cli_provision_held_" + std::to_string(count), runs, args, ReadAllMs(9600));
    }
  }
  Stop(at9600);
  Stop(at1200);
  Stop(fleet);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return ok ? 0 : 1;
}
