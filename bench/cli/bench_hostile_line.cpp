// How vesk7t-cli keeps its time and memory bounds against a hostile line:
// the far side of a pseudo-terminal that the tool's `read` opens by its
// device path, driven by a thread of this program.
//
// - silent: nothing ever answers; `read --timeout 1000` should end at its
//   timeout. Its peak memory is the measure for the flood;
// - flood: the far side sends 0xAF without pause (every pair of them is a
//   frame start that never ends); the timeout should hold as on a silent
//   line, and memory stay as flat;
// - hang-up: the far side closes as soon as the request has arrived, as a
//   pulled USB adapter does; `read --timeout 5000` should end at once;
// - no bytes: the line takes nothing (its output is suspended, as by a
//   peer's flow control); `read --timeout 100` should end at its timeout,
//   sending included.
//
// Prints "name value" lines for the benchmark report: m_hostile<case>_ms
// (median of the runs), m_hostile<case>_max_ms, m_hostile<case>_peak_mb (the
// largest ru_maxrss), m_hostile<case>_status (the last run's exit status),
// m_hostile<case>_timeout_ms, hostile_flood_mb_sent (bytes offered per run),
// and hostile_runs.
// Usage: bench_hostile_line [--runs N]   (default 5)

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/cli/cli_process.h"
#include "frames/frame_layout.h"
#include "platform/linux/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

// Waits until the port has sent a whole request, or `limit` passes.
bool AwaitRequest(platform::PseudoTerminal& line, std::chrono::milliseconds limit) {
  std::uint8_t buffer[256];
  std::size_t got = 0;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (got < frames::FrameLength(frames::kPayloadLength) &&
         std::chrono::steady_clock::now() < deadline) {
    const platform::Result<std::size_t> read = line.Read(buffer, 20ms);
    if (!read.ok()) return false;
    got += read.value;
  }
  return got >= frames::FrameLength(frames::kPayloadLength);
}

// What the far side does while one run of the tool lasts; it returns when
// `stop` is set, or earlier.
using FarSide = std::function<void(platform::PseudoTerminal&, const std::atomic<bool>& stop)>;

struct Case {
  std::string name;
  std::chrono::milliseconds timeout;
  FarSide farSide;
  // Before the tool opens the device: set the line up, e.g. suspend output.
  std::function<void(platform::PseudoTerminal&)> prepare;
};

std::atomic<std::uint64_t> g_offered{0};

void Flood(platform::PseudoTerminal& line, const std::atomic<bool>& stop) {
  const std::vector<std::uint8_t> bytes(4096, frames::kSync);
  while (!stop) {
    const platform::Result<std::size_t> sent = line.WriteAvailable(bytes);
    if (!sent.ok()) return;
    g_offered += sent.value;
    if (sent.value == 0) {
      pollfd pfd{line.MasterFd(), POLLOUT, 0};
      ::poll(&pfd, 1, 5);
    }
  }
}

void HangUpAtRequest(platform::PseudoTerminal& line, const std::atomic<bool>&) {
  if (AwaitRequest(line, 10s)) line.HangUp();
}

void Silent(platform::PseudoTerminal& line, const std::atomic<bool>& stop) {
  std::uint8_t buffer[256];
  while (!stop) (void)line.Read(buffer, 20ms);
}

// Suspends the device's output, as XOFF from a peer does: the tool's
// writes then go nowhere. The device stays open here for the run.
int g_suspended = -1;
void SuspendOutput(platform::PseudoTerminal& line) {
  g_suspended = ::open(line.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (g_suspended >= 0) ::tcflow(g_suspended, TCOOFF);
}

struct Figures {
  std::vector<double> ms;
  double peakMb = 0;
  int status = -1;
};

bool RunCase(const Case& c, int runs) {
  Figures figures;
  g_offered = 0;
  for (int i = 0; i < runs; ++i) {
    auto opened = platform::PseudoTerminal::Open();
    if (!opened.ok()) {
      std::fprintf(stderr, "bench_hostile_line: %s\n", opened.error.text.c_str());
      return false;
    }
    platform::PseudoTerminal& line = *opened.value;
    if (c.prepare) c.prepare(line);
    std::atomic<bool> stop{false};
    std::thread far([&] { c.farSide(line, stop); });
    const bench::CliRun run =
        bench::RunCliOnce(VESK7T_CLI_PATH, {"read", "-p", line.DevicePath(), "--timeout",
                                            std::to_string(c.timeout.count())});
    stop = true;
    far.join();
    if (g_suspended >= 0) {
      ::close(g_suspended);
      g_suspended = -1;
    }
    if (run.ms < 0) return false;
    figures.ms.push_back(run.ms);
    figures.peakMb = std::max(figures.peakMb, run.peakRssMb);
    figures.status = run.exitStatus;
  }
  std::sort(figures.ms.begin(), figures.ms.end());
  const std::string& n = c.name;
  std::printf("m_hostile%s_ms %.3f\n", n.c_str(), figures.ms[figures.ms.size() / 2]);
  std::printf("m_hostile%s_max_ms %.3f\n", n.c_str(), figures.ms.back());
  std::printf("m_hostile%s_peak_mb %.3f\n", n.c_str(), figures.peakMb);
  std::printf("m_hostile%s_status %d\n", n.c_str(), figures.status);
  std::printf("m_hostile%s_timeout_ms %lld\n", n.c_str(), static_cast<long long>(c.timeout.count()));
  if (n == "flood") {
    std::printf("hostile_flood_mb_sent %.3f\n", static_cast<double>(g_offered) / 1e6 / runs);
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_hostile_line [--runs N]\n");
      return 2;
    }
  }
  const std::vector<Case> cases = {
      {"silent", 1000ms, Silent, nullptr},
      {"flood", 1000ms, Flood, nullptr},
      {"hangup", 5000ms, HangUpAtRequest, nullptr},
      {"no_bytes", 100ms, Silent, SuspendOutput},
  };
  std::printf("hostile_runs %d\n", runs);
  bool ok = true;
  for (const Case& c : cases) {
    std::fprintf(stderr, "bench_hostile_line: %d runs of vesk7t-cli read against a %s line\n", runs,
                 c.name.c_str());
    ok &= RunCase(c, runs);
  }
  return ok ? 0 : 1;
}
