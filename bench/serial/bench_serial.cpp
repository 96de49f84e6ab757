// Measures the serial transport on a virtual port (a pseudo-terminal) and
// prints each figure for this design's CXSerial and, in the same run on the
// same line, for a model of the original receive loop (OriginalReceiveLoop):
//   - processor time of the process while a port is open and idle, from
//     getrusage (goal: under 0.1 % of one core), median over the runs;
//   - latency from a byte written on the far side to its OnReceiveChar call
//     (goals: median under 100 us, 99th percentile under 1 ms), each the
//     median over rounds of that round's figure;
//   - time Close takes on an open port (goal: under 5 ms), median.
// The two designs take turns, so a change in the machine's load falls on both.
// The idle runs come last: the original model keeps a processor busy for all
// of its idle time, and on a shared virtual machine the byte latencies taken
// right after that half minute came out several times worse, for both designs.
//
// Usage: bench_serial [OPTIONS]; --help lists them.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/command_line.h"
#include "bench/common/process_cpu.h"
#include "bench/serial/byte_clock.h"
#include "bench/serial/original_receive_loop.h"
#include "bench/serial/statistics.h"
#include "platform/line_settings.h"
#include "platform/linux/port_names.h"
#include "platform/port_names.h"
#include "platform/linux/pseudo_terminal.h"
#include "serial/CXSerial.h"

namespace {

// CXSerial takes the parity as its integer code.
constexpr std::int32_t kNoParity = platform::ParityCode(platform::Parity::kNone);

namespace fs = std::filesystem;
using bench::Clock;
using namespace std::chrono_literals;

constexpr std::uint32_t kPort = 200;
constexpr std::int32_t kBaud = 115200;
constexpr Clock::duration kByteTimeout = 2s;

struct Options {
  int idleSeconds = 10;
  int runs = 3;
  int rounds = 5;
  int bytesPerRound = 1000;
  int closes = 200;
  int originalCloses = 10;  // each takes 200 ms and more
  bool figures = false;
};

// Declares the options on `app`, each writing into `options`.
void DeclareOptions(CLI::App& app, Options& options) {
  bench::AddCount(app, "--idle-seconds", options.idleSeconds, "seconds of each idle run");
  bench::AddCount(app, "--runs", options.runs, "idle runs per design");
  bench::AddCount(app, "--rounds", options.rounds, "latency rounds per design");
  bench::AddCount(app, "--bytes", options.bytesPerRound, "bytes in each latency round");
  bench::AddCount(app, "--closes", options.closes, "timed Close calls of this design");
  bench::AddCount(app, "--original-closes", options.originalCloses,
                  "timed Close calls of the original model");
  app.add_flag("--figures", options.figures,
               "print \"name value\" lines for a report instead of the text table");
}

// A port of either design that stamps every byte it receives on `clock`.
template <class Port>
class Timing : public Port {
 public:
  explicit Timing(bench::ByteClock& clock) : m_clock(clock) {}
  ~Timing() { this->Close(); }
  void OnReceiveChar(std::uint8_t) override { m_clock.Arrived(); }

 private:
  bench::ByteClock& m_clock;
};
using TimingSerial = Timing<CXSerial>;
using TimingOriginal = Timing<bench::OriginalReceiveLoop>;

// CXSerial's Open returns with its thread listening already.
bool OpenForMeasuring(TimingSerial& port) {
  if (port.Open(kPort, kBaud, kNoParity) != 0) return true;
  std::fprintf(stderr, "cannot open COM%u: %s\n", kPort, port.LastErrorText().c_str());
  return false;
}

// The original's Open returns before its thread has purged the line.
bool OpenForMeasuring(TimingOriginal& port) {
  if (port.Open(kPort, kBaud, kNoParity) == 0) {
    std::fprintf(stderr, "cannot open COM%u (original model): %s\n", kPort, port.LastErrorText().c_str());
    return false;
  }
  if (port.WaitUntilPolling(5000ms)) return true;
  std::fprintf(stderr, "the original model's thread did not start\n");
  return false;
}

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Percent of one core the process used while it only slept.
double IdleCpuPercent(int seconds) {
  return bench::CpuPercentDuring(
      [seconds] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
}

// One byte at a time from the far side, each awaited before the next.
bool AddLatencies(platform::PseudoTerminal& far, bench::ByteClock& clock, int count,
                  std::vector<double>& latenciesUs) {
  clock.Reset();
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = static_cast<std::uint8_t>(i);
    const Clock::time_point sent = Clock::now();
    if (platform::Error e = far.Write({&byte, 1}, 1s); !e.ok()) {
      std::fprintf(stderr, "far side write failed: %s\n", e.text.c_str());
      return false;
    }
    const std::optional<Clock::time_point> arrived = clock.WaitForByte(kByteTimeout);
    if (!arrived) {
      std::fprintf(stderr, "byte %d never reached OnReceiveChar\n", i);
      return false;
    }
    latenciesUs.push_back(Microseconds(*arrived - sent));
  }
  return true;
}

struct Samples {
  std::vector<double> idleCpuPercent;   // one per idle run
  std::vector<double> latencyMedianUs;  // one per latency round
  std::vector<double> latencyP99Us;     // one per latency round
  double latencyMaxUs = 0;              // over all rounds
  std::vector<double> closeMs;          // one per Close
};

template <class Port>
bool CloseOnce(Port& port, Samples& samples) {
  const Clock::time_point t0 = Clock::now();
  port.Close();
  samples.closeMs.push_back(Microseconds(Clock::now() - t0) / 1000.0);
  return true;
}

// Open, stay idle, Close: one idle run of one design.
template <class Port>
bool MeasureIdle(Port& port, const Options& options, Samples& samples) {
  if (!OpenForMeasuring(port)) return false;
  samples.idleCpuPercent.push_back(IdleCpuPercent(options.idleSeconds));
  return CloseOnce(port, samples);
}

// Open, a train of single bytes, Close: one latency round of one design.
template <class Port>
bool MeasureLatency(Port& port, platform::PseudoTerminal& far, bench::ByteClock& clock,
                    const Options& options, Samples& samples) {
  if (!OpenForMeasuring(port)) return false;
  std::vector<double> latencies;
  latencies.reserve(static_cast<std::size_t>(options.bytesPerRound));
  if (!AddLatencies(far, clock, options.bytesPerRound, latencies)) return false;
  samples.latencyMedianUs.push_back(bench::Median(latencies));
  samples.latencyP99Us.push_back(bench::Quantile(latencies, 0.99));
  samples.latencyMaxUs = std::max(samples.latencyMaxUs, bench::Maximum(latencies));
  return CloseOnce(port, samples);
}

template <class Port>
bool MeasureClose(Port& port, Samples& samples) {
  return OpenForMeasuring(port) && CloseOnce(port, samples);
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

// Every idle run and latency round ends with a Close that is timed too.
int Closes(const Options& o, int closes) { return closes + o.runs + o.rounds; }

struct Figures {
  double idleCpuPercent, idleCpuPercentMax;
  double latencyMedianUs, latencyP99Us, latencyMaxUs;
  double closeMedianMs, closeMaxMs;
};

Figures FiguresOf(const Samples& s) {
  return {bench::Median(s.idleCpuPercent),
          bench::Maximum(s.idleCpuPercent),
          bench::Median(s.latencyMedianUs),
          bench::Median(s.latencyP99Us),
          s.latencyMaxUs,
          bench::Median(s.closeMs),
          bench::Maximum(s.closeMs)};
}

void PrintFigureLines(const Options& o, const Figures& ours, const Figures& original) {
  std::printf("idle_seconds %d\nruns %d\nlatency_rounds %d\nlatency_bytes %d\n", o.idleSeconds, o.runs,
              o.rounds, o.bytesPerRound);
  std::printf("ours.closes %d\noriginal.closes %d\n", Closes(o, o.closes), Closes(o, o.originalCloses));
  const auto print = [](const char* design, const Figures& f) {
    std::printf("%s.idle_cpu_percent %.6f\n%s.idle_cpu_percent_max %.6f\n", design, f.idleCpuPercent,
                design, f.idleCpuPercentMax);
    std::printf("%s.latency_median_us %.2f\n%s.latency_p99_us %.2f\n%s.latency_max_us %.2f\n", design,
                f.latencyMedianUs, design, f.latencyP99Us, design, f.latencyMaxUs);
    std::printf("%s.close_median_ms %.4f\n%s.close_max_ms %.4f\n", design, f.closeMedianMs, design,
                f.closeMaxMs);
  };
  print("ours", ours);
  print("original", original);
}

void PrintText(const Options& o, const Figures& ours, const Figures& original) {
  std::printf("Serial transport on a pseudo-terminal: CXSerial against a model of the original loop\n");
  std::printf("%-44s %14s %14s %10s\n", "", "CXSerial", "original", "ratio");
  const auto row = [](const char* name, double a, double b, const char* unit) {
    std::printf("%-44s %11.4f %-2s %11.4f %-2s %9.1fx\n", name, a, unit, b, unit, a > 0 ? b / a : 0);
  };
  char label[96];
  std::snprintf(label, sizeof label, "idle CPU, median of %d x %d s", o.runs, o.idleSeconds);
  row(label, ours.idleCpuPercent, original.idleCpuPercent, "%");
  std::snprintf(label, sizeof label, "byte latency median, %d x %d bytes", o.rounds, o.bytesPerRound);
  row(label, ours.latencyMedianUs, original.latencyMedianUs, "us");
  row("byte latency p99", ours.latencyP99Us, original.latencyP99Us, "us");
  row("byte latency max", ours.latencyMaxUs, original.latencyMaxUs, "us");
  std::snprintf(label, sizeof label, "Close median, %d / %d closes", Closes(o, o.closes),
                Closes(o, o.originalCloses));
  row(label, ours.closeMedianMs, original.closeMedianMs, "ms");
  std::printf("goals: idle CPU < 0.1 %%, latency median < 100 us and p99 < 1000 us, Close < 5 ms\n");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App commandLine("Measures the serial transport on a virtual port, beside a model of the original.",
                       "bench_serial");
  DeclareOptions(commandLine, options);
  if (const std::optional<int> status = bench::ParseCommandLine(commandLine, argc, argv)) return *status;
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

  bench::ByteClock clock;
  TimingSerial ours(clock);
  TimingOriginal original(clock);
  Samples oursSamples;
  Samples originalSamples;

  std::fprintf(stderr, "bench_serial: %d latency rounds of %d bytes per design\n", options.rounds,
               options.bytesPerRound);
  for (int round = 1; round <= options.rounds; ++round) {
    if (!MeasureLatency(ours, *far.value, clock, options, oursSamples)) return 1;
    if (!MeasureLatency(original, *far.value, clock, options, originalSamples)) return 1;
  }
  std::fprintf(stderr, "bench_serial: timing Close\n");
  for (int i = 0; i < std::max(options.closes, options.originalCloses); ++i) {
    if (i < options.closes && !MeasureClose(ours, oursSamples)) return 1;
    if (i < options.originalCloses && !MeasureClose(original, originalSamples)) return 1;
  }

  for (int run = 1; run <= options.runs; ++run) {
    std::fprintf(stderr, "bench_serial: idle run %d of %d (%d s per design)\n", run, options.runs,
                 options.idleSeconds);
    if (!MeasureIdle(ours, options, oursSamples)) return 1;
    if (!MeasureIdle(original, options, originalSamples)) return 1;
  }
  const Figures oursFigures = FiguresOf(oursSamples);
  const Figures originalFigures = FiguresOf(originalSamples);
  if (options.figures) {
    PrintFigureLines(options, oursFigures, originalFigures);
  } else {
    PrintText(options, oursFigures, originalFigures);
  }
  return 0;
}
