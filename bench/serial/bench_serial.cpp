// Measures the serial transport on a virtual port and prints the figures:
//   - processor time an open, idle port uses (goal: under 0.1 % of a core),
//   - latency from a byte written on the far side to its OnReceiveChar call
//     (goals: median under 100 us, 99th percentile under 1 ms),
//   - time Close takes on an open port (goal: under 5 ms).
// Usage: bench_serial [idle seconds, default 10]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/line_settings.h"
#include "platform/port_names.h"
#include "platform/pseudo_terminal.h"
#include "serial/CXSerial.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kPort = 200;

class TimingSerial : public CXSerial {
 public:
  ~TimingSerial() { Close(); }
  void OnReceiveChar(std::uint8_t) override {
    arrivedAt_.store(Clock::now().time_since_epoch().count(), std::memory_order_release);
    arrivedAt_.notify_one();
  }
  // Waits for the next byte; when it came, as steady_clock ticks.
  Clock::rep WaitForByte() {
    arrivedAt_.wait(0, std::memory_order_acquire);
    return arrivedAt_.exchange(0, std::memory_order_acq_rel);
  }

 private:
  std::atomic<Clock::rep> arrivedAt_{0};
};

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

struct Spread {
  double median, p99, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
  };
  return {at(0.5), at(0.99), values.back()};
}

// A private port directory, so the bench never touches the user's ports.
struct PrivatePorts {
  PrivatePorts() {
    std::mt19937_64 random(std::random_device{}());
    base = fs::temp_directory_path() / ("vesk7t-bench-" + std::to_string(random()));
    fs::create_directory(base);
    fs::permissions(base, fs::perms::owner_all);
    platform::SetPortDirectory((base / "ports").string());
  }
  ~PrivatePorts() {
    platform::SetPortDirectory("");
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  fs::path base;
};

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  PrivatePorts ports;
  auto far = platform::PseudoTerminal::Open();
  if (!far.ok()) {
    std::fprintf(stderr, "no pseudo-terminal: %s\n", far.error.text.c_str());
    return 1;
  }
  if (platform::Error e = far.value->Publish(kPort); !e.ok()) {
    std::fprintf(stderr, "cannot publish the port: %s\n", e.text.c_str());
    return 1;
  }

  TimingSerial serial;
  if (serial.Open(kPort, 115200, platform::kNoParity) == 0) {
    std::fprintf(stderr, "cannot open COM%u: %s\n", kPort, serial.LastErrorText().c_str());
    return 1;
  }

  // 1. An open port with nothing arriving.
  const std::clock_t cpuBefore = std::clock();
  const Clock::time_point wallBefore = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  const double wallMs = Microseconds(Clock::now() - wallBefore) / 1000.0;
  std::printf("idle open port: %.1f ms of processor time in %.0f ms = %.4f %% of one core (goal < 0.1 %%)\n",
              cpuMs, wallMs, 100.0 * cpuMs / wallMs);

  // 2. One byte at a time from the far side to OnReceiveChar.
  constexpr int kBytes = 5000;
  std::vector<double> latencies;
  latencies.reserve(kBytes);
  for (int i = 0; i < kBytes; ++i) {
    const std::uint8_t byte = static_cast<std::uint8_t>(i);
    const Clock::time_point sent = Clock::now();
    if (platform::Error e = far.value->Write({&byte, 1}, 1s); !e.ok()) {
      std::fprintf(stderr, "far side write failed: %s\n", e.text.c_str());
      return 1;
    }
    const Clock::time_point arrived{Clock::duration(serial.WaitForByte())};
    latencies.push_back(Microseconds(arrived - sent));
  }
  const Spread latency = SpreadOf(latencies);
  std::printf("byte latency over %d bytes: median %.1f us (goal < 100), p99 %.1f us (goal < 1000), max %.1f us\n",
              kBytes, latency.median, latency.p99, latency.max);

  // 3. Close of an open port (the receive thread stops and is joined).
  constexpr int kCloses = 200;
  std::vector<double> closes;
  std::vector<double> opens;
  for (int i = 0; i < kCloses; ++i) {
    const Clock::time_point t0 = Clock::now();
    serial.Close();
    const Clock::time_point t1 = Clock::now();
    if (serial.Open(kPort, 115200, platform::kNoParity) == 0) {
      std::fprintf(stderr, "reopen failed: %s\n", serial.LastErrorText().c_str());
      return 1;
    }
    opens.push_back(Microseconds(Clock::now() - t1));
    closes.push_back(Microseconds(t1 - t0));
  }
  const Spread close = SpreadOf(closes);
  const Spread open = SpreadOf(opens);
  std::printf("Close of an open port over %d: median %.1f us, p99 %.1f us, max %.1f us (goal < 5000)\n",
              kCloses, close.median, close.p99, close.max);
  std::printf("Open for comparison: median %.1f us, p99 %.1f us, max %.1f us\n", open.median,
              open.p99, open.max);
  return 0;
}
