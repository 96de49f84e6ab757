// Runs the measuring programs one after the other and writes the benchmark
// report: one Markdown table of their figures, each beside its goal, with the
// date, the machine and its load. Every figure comes from the programs' own
// measurements (getrusage, /proc, the steady clock, Google Benchmark);
// nothing here judges a build as passed or failed.
//
// Usage: bench_report [OPTIONS]; --help lists them. Without --app the
// window's rows read "not built", or what --app-note says.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/command_line.h"
#include "bench/report/child_process.h"
#include "bench/report/machine.h"
#include "bench/report/parsing.h"

namespace {

using namespace std::chrono_literals;

// Where each measuring program lives and how the report runs. The program paths default to
// build-time macros; an empty app skips the window's benchmark, and an empty output sends the
// report to standard output.
struct Options {
  std::string serial = VESK_BENCH_SERIAL;
  std::string protocol = VESK_BENCH_PROTOCOL;
  std::string cli = VESK_BENCH_CLI;
  std::string hostileLine = VESK_BENCH_HOSTILE_LINE;
  std::string app;
  std::string appNote = "not built";
  std::string output;
  bool quick = false;
};

// Declares the options on `app`, each writing into `options`.
void DeclareOptions(CLI::App& app, Options& options) {
  // capture_default_str makes --help show each path's built-in default; --app shows none, since
  // its default is empty.
  app.add_option("--serial", options.serial, "the serial transport's measuring program")
      ->capture_default_str();
  app.add_option("--protocol", options.protocol, "the protocol's benchmark program")->capture_default_str();
  app.add_option("--cli", options.cli, "the command-line tool's measuring program")->capture_default_str();
  app.add_option("--hostile-line", options.hostileLine,
                 "the command-line tool's measuring program against hostile lines")
      ->capture_default_str();
  app.add_option("--app", options.app,
                 "the window's measuring program; without it its rows read the note");
  app.add_option("--app-note", options.appNote, "why the window's rows have no figures")
      ->capture_default_str();
  app.add_option("--output", options.output,
                 "write the report to FILE (replaced only once the report is whole) instead of stdout");
  app.add_flag("--quick", options.quick,
               "shorten every run (rougher figures, for trying the report out)");
}

// Two significant digits below 1, then fewer decimals as the value grows.
std::string Format(double value) {
  // Zero is caught first because log10(0) is minus infinity, which the last branch could not turn
  // into a count of decimals.
  if (value == 0) return "0";
  const double size = std::fabs(value);
  // Worked: 123.4 gives "123", 12.34 gives "12.3" and 1.234 gives "1.23". Below 1 the count
  // follows the first significant digit: 0.0123 has log10 ≈ −1.91 and floor −2, so 3 decimals and
  // "0.012"; 0.5 gets 2 decimals and "0.50". A negative value takes the decimals of its size.
  const int decimals = size >= 100  ? 0
                       : size >= 10 ? 1
                       : size >= 1  ? 2
                                    : static_cast<int>(1 - std::floor(std::log10(size)));
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// How many times ours the original's figure is: 0.5 % against 0.01 % gives "50×". A zero or
// negative figure of ours gives a dash instead of a division by it.
std::string Ratio(double original, double ours) {
  if (ours <= 0) return "—";
  return Format(original / ours) + "×";
}

// A count: no decimals.
std::string Count(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// The unmet case is bold so it stands out in the Markdown table.
const char* Met(bool met) { return met ? "yes" : "**no**"; }

// One table line. Its six fields follow the order of the header's six columns, and every figure
// arrives already formatted.
struct Row {
  std::string measure, figure, goal, met, original, ratio;
};

// The rows of the serial transport, with the model of the original beside.
void AddSerialRows(const bench::ChildOutput& run, std::vector<Row>& rows) {
  // bench_serial prints name-value lines. Each measure has an "ours." and an "original." figure,
  // while shared counts such as runs carry no prefix.
  const std::map<std::string, double> f = bench::ParseNameValueLines(run.out);
  const auto has = [&](const char* key) { return f.count(key) != 0; };
  // An absent figure is explained by the child's failure when it failed, and otherwise as simply
  // missing.
  const std::string why = run.ok() ? "no figure" : "failed: " + run.failure;
  // Absent counts read as 0, so a heading such as the runs count shows "0" rather than throwing.
  const auto value = [&](const char* key) { return f.count(key) != 0 ? f.at(key) : 0.0; };
  const auto row = [&](std::string measure, const char* key, const char* unit, double goal,
                       std::string goalText) {
    const std::string ours = std::string("ours.") + key;
    const std::string original = std::string("original.") + key;
    // The ratio needs both designs' figures. With either one missing, the row still takes its
    // place in the table and says why.
    if (!has(ours.c_str()) || !has(original.c_str())) {
      rows.push_back({std::move(measure), why, std::move(goalText), "—", "—", "—"});
      return;
    }
    const double o = value(ours.c_str());
    const double m = value(original.c_str());
    // Ours is held strictly below the goal, so 0.1 % CPU against a goal of 0.1 is not met. The
    // ratio is the original over ours.
    rows.push_back({std::move(measure), Format(o) + unit, std::move(goalText), Met(o < goal),
                    Format(m) + unit, Ratio(m, o)});
  };
  const std::string runs = Count(value("runs"));
  row("CPU of an open idle port, % of one core (median of " + runs + " × " +
          Count(value("idle_seconds")) + " s)",
      "idle_cpu_percent", " %", 0.1, "< 0.1 %");
  const std::string rounds =
      Count(value("latency_rounds")) + " rounds of " + Count(value("latency_bytes")) + " bytes";
  row("Byte → `OnReceiveChar` latency over a pseudo-terminal, median (median of " + rounds + ")",
      "latency_median_us", " µs", 100, "< 100 µs");
  row("Byte → `OnReceiveChar` latency, p99 (median of the rounds' p99)", "latency_p99_us", " µs", 1000,
      "< 1 ms");
  // The two designs may be given different numbers of closes, so both counts are named.
  row("`Close` of an open port (median of " + Count(value("ours.closes")) + "; original " +
          Count(value("original.closes")) + ")",
      "close_median_ms", " ms", 5, "< 5 ms");
}

// 50 bytes of 10 bits each at 9600 baud: the request and the answer on the line.
constexpr double kReadAllLineTimeMs = 50.0 * 10.0 * 1000.0 / 9600.0;

// Units are compared case-insensitively, so "MS" or "Us" count, and 2500 µs becomes 2.5 ms. Any
// other unit gives nothing, and the row is then left unjudged.
std::optional<double> InMilliseconds(const bench::TextFigure& figure) {
  std::string unit;
  for (char c : figure.unit) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (unit == "ms") return figure.value;
  if (unit == "us" || unit == "µs") return figure.value / 1000;
  return {};
}

std::optional<double> InMegabytes(const bench::TextFigure& figure) {
  std::string unit;
  for (char c : figure.unit) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (unit == "mb") return figure.value;
  // Scaled to decimal megabytes, the unit of the goal: 50 MiB is 52.4 MB.
  if (unit == "mib") return figure.value * 1.048576;
  if (unit == "kb") return figure.value / 1000;  // /proc's "kB" is KiB: close enough for the goal
  if (unit == "kib") return figure.value * 1.024 / 1000;
  return {};
}

// What a figure of the window's benchmark is held against.
enum class Judge { kReadAll, kBelow10Ms, kBelow300Ms, kBelow60MB, kNone };

// The window's rows, read from whatever its benchmark printed. Optional rows
// appear only when it printed such a figure.
void AddAppRows(const Options& options, const std::optional<bench::ChildOutput>& run,
                std::vector<Row>& rows) {
  // The window's benchmark prints free-form text, so each wanted figure is looked up by any of its
  // keywords together with one of its units.
  const std::vector<std::string> ms = {"ms", "us", "µs"};
  struct Wanted {
    std::string measure, goal;
    std::vector<std::string> keywords, units;
    Judge judge;
    bool optional;
  };
  const std::vector<Wanted> wanted = {
      {"Read All → \"Successful\" at 9600 Bd, emulated module paced at line speed",
       "within 10 ms of the line time " + Format(kReadAllLineTimeMs) + " ms (50 B × 10 bit ÷ 9600 Bd)",
       {"read all", "readall", "read_all"},
       ms,
       Judge::kReadAll,
       false},
      {"Read All: the window's own share beyond the paced line",
       "< 10 ms",
       {"own share"},
       ms,
       Judge::kBelow10Ms,
       true},
      {"Start-up to a shown window (with the COM1–COM255 probe)",
       "< 300 ms",
       {"start-up", "startup", "start up", "start_up", "shown"},
       ms,
       Judge::kBelow300Ms,
       false},
      {"Resident memory (VmRSS) of the window",
       "< 60 MB",
       {"resident", "vmrss", "rss", "memory"},
       {"mb", "mib", "kb", "kib"},
       Judge::kBelow60MB,
       false},
      {"CPU of the window process, port open and idle, % of one core",
       "none set",
       {"open and idle"},
       {"%"},
       Judge::kNone,
       true},
      {"CPU of the window process after the module was pulled, % of one core",
       "none set",
       {"pulled"},
       {"%"},
       Judge::kNone,
       true},
  };
  for (const Wanted& w : wanted) {
    // Without --app, only the rows that are not optional appear, each showing the note in place of
    // a figure.
    if (!run) {
      if (!w.optional) rows.push_back({w.measure, options.appNote, w.goal, "—", "—", "—"});
      continue;
    }
    const std::optional<bench::TextFigure> found = bench::FindFigure(run->out, w.keywords, w.units);
    if (!found) {
      if (w.optional) continue;
      // When no figure with a wanted unit turned up but a line with a keyword did, that line is
      // quoted so the reader sees what the benchmark said instead.
      const std::optional<std::string> line = bench::FindLine(run->out, w.keywords);
      std::string figure = run->ok() ? "no figure found" : "failed: " + run->failure;
      if (line) figure = "\"" + *line + "\"";
      rows.push_back({w.measure, figure, w.goal, "—", "—", "—"});
      continue;
    }
    // The figure keeps its unit as printed. The conversions below serve only the judgment, and met
    // stays a dash when the unit does not convert.
    Row row{w.measure, Format(found->value) + " " + found->unit, w.goal, "—", "—", "—"};
    const std::optional<double> milliseconds = InMilliseconds(*found);
    const std::optional<double> megabytes = InMegabytes(*found);
    switch (w.judge) {
      case Judge::kReadAll:
        if (!milliseconds) break;
        // Worked: a 60 ms result is the line time 52.1 ms plus 7.92 ms, within the 10 ms allowed,
        // so it is met.
        if (*milliseconds >= kReadAllLineTimeMs) {
          row.figure += " (line time + " + Format(*milliseconds - kReadAllLineTimeMs) + " ms)";
          row.met = Met(*milliseconds - kReadAllLineTimeMs <= 10);
        } else {
          // Faster than the line allows: the emulated line paces only part
          // of the exchange, so only the window's own share can be judged.
          row.figure += " (below the line time: only part of the exchange is paced)";
        }
        break;
      case Judge::kBelow10Ms:
        if (milliseconds) row.met = Met(*milliseconds < 10);
        break;
      case Judge::kBelow300Ms:
        if (milliseconds) row.met = Met(*milliseconds < 300);
        break;
      case Judge::kBelow60MB:
        if (megabytes) row.met = Met(*megabytes < 60);
        break;
      // Rows with no goal set only show their figure.
      case Judge::kNone:
        break;
    }
    rows.push_back(row);
  }
}

// One figure of bench_cli, start to exit against the paced emulated
// modules: its median beside its line time, judged by `met` (of the median
// in milliseconds); "failed" or "no figure" when bench_cli gave none. Time
// the tool waits beyond the line by design (<name>_margin_ms) is named.
void AddCliRow(const bench::ChildOutput& run, const std::map<std::string, double>& f,
               const std::string& name, const std::string& measure, const std::string& goal,
               const std::function<bool(double)>& met, std::vector<Row>& rows) {
  // Both the median and the line time must be printed, since the figure shows the median as the
  // line time plus the rest.
  const auto median = f.find(name + "_median_ms");
  const auto lineTime = f.find(name + "_line_time_ms");
  if (median == f.end() || lineTime == f.end()) {
    rows.push_back({measure, run.ok() ? "no figure" : "failed: " + run.failure, goal, "—", "—", "—"});
    return;
  }
  const double ms = median->second;
  // A missing runs count shows "?" rather than 0.
  const std::string runs = f.count(name + "_runs") != 0 ? Count(f.at(name + "_runs")) : "?";
  const auto margin = f.find(name + "_margin_ms");
  const std::string ofWhich =
      margin == f.end() ? "" : ", of which " + Format(margin->second) + " ms the tries' margins";
  // Worked: a median of 60 and a line time of 52.08 give "60.0 ms (line time + 7.92 ms)". The met
  // predicate judges the median itself, not the excess.
  rows.push_back(
      {measure + " (median of " + runs + " runs)",
       Format(ms) + " ms (line time + " + Format(ms - lineTime->second) + " ms" + ofWhich + ")", goal,
       Met(met(ms)), "—", "—"});
}

// The command-line tool, start to exit, against emulated modules that keep
// their own UART rate, paced at it.
void AddCliRows(const bench::ChildOutput& run, std::vector<Row>& rows) {
  const std::map<std::string, double> f = bench::ParseNameValueLines(run.out);
  // bench_cli prints <name>_median_ms and <name>_line_time_ms lines, with optional <name>_runs and
  // <name>_margin_ms. Each AddCliRow call below reads one name's group.
  AddCliRow(
      run, f, "cli_read",
      "`vesk7t-cli read` at 9600 Bd, process start to exit, emulated module paced at line speed",
      "within 20 ms of the line time " + Format(kReadAllLineTimeMs) + " ms (50 B × 10 bit ÷ 9600 Bd)",
      [](double ms) { return ms - kReadAllLineTimeMs <= 20; }, rows);
  // Names the line time inside a goal's text, or "?" when bench_cli did not print it.
  const auto lineTime = [&](const std::string& name) {
    const auto at = f.find(name + "_line_time_ms");
    return at == f.end() ? std::string("?") : Format(at->second) + " ms";
  };
  AddCliRow(
      run, f, "cli_detect_9600",
      "`vesk7t-cli detect` of a module at 9600 Bd, parity none, process start to exit",
      "< 150 ms; line time " + lineTime("cli_detect_9600") +
          " (the first try's Read All; the record names the setting, so no second)",
      [](double ms) { return ms < 150; }, rows);
  AddCliRow(
      run, f, "cli_detect_1200",
      "`vesk7t-cli detect` of a module at 1200 Bd (the eighth try), process start to exit",
      "< 1.5 s (by hand in the window: about two minutes); line time " + lineTime("cli_detect_1200") +
          " (seven silent tries, each a Read All's time at its rate, then a Read All at "
          "1200 Bd), plus the margin of each silent try (`--margin`, 50 ms)",
      [](double ms) { return ms < 1500; }, rows);
  // A record the module holds already: one Read All, nothing written.
  for (const auto& [name, what] : {std::pair{"cli_write_held", "`vesk7t-cli write --power 7`"},
                                   std::pair{"cli_import_held", "`vesk7t-cli import`"}}) {
    // The predicate looks the line time up again under its own copy of the name, because each goal
    // is relative to that row's own line time.
    AddCliRow(
        run, f, name,
        std::string(what) +
            " of a record the module holds already at 9600 Bd (one Read All, "
            "nothing written), process start to exit",
        "within 10 ms of the line time " + lineTime(name) + " (one Read All)",
        [&f, name = std::string(name)](double ms) {
          const auto line = f.find(name + "_line_time_ms");
          return line != f.end() && ms - line->second <= 10;
        },
        rows);
  }
  // Provisioning many modules at once: the goal holds 8 and 32 against one.
  const auto one = f.find("cli_provision_1_median_ms");
  AddCliRow(
      run, f, "cli_provision_1",
      "`vesk7t-cli provision --force` of 1 module at 9600 Bd, process start to exit",
      "none: the measure for 8 and 32; line time " + lineTime("cli_provision_1") +
          " (the read, the write and its read-back)",
      [](double) { return true; }, rows);
  // The always-true predicate only fills AddCliRow's parameter. This row is a baseline, so its met
  // cell is reset to a dash; AddCliRow pushes exactly one row on either path, so back() is that
  // row.
  rows.back().met = "—";
  for (const char* count : {"8", "32"}) {
    const std::string name = std::string("cli_provision_") + count;
    // Worked: one module at 400 ms sets the limit at 800 ms for both 8 and 32 modules. Without the
    // one-module figure the goal reads "?" and the predicate returns false.
    const std::string ofOne = one == f.end() ? "?" : Format(2 * one->second) + " ms";
    AddCliRow(
        run, f, name,
        "`vesk7t-cli provision --force` of " + std::string(count) +
            " modules at 9600 Bd, one emulator serving them all, process start to exit",
        "at most 2 × one module's time (" + ofOne + "); line time " + lineTime(name) +
            ", each module on its own line at once",
        [&](double ms) { return one != f.end() && ms <= 2 * one->second; }, rows);
  }
  // Modules that hold the profile already: each is read, none written.
  const auto heldOne = f.find("cli_provision_held_1_median_ms");
  AddCliRow(
      run, f, "cli_provision_held_1",
      "`vesk7t-cli provision` of 1 module that holds the profile already, process start to exit",
      "none: the measure for 32; line time " + lineTime("cli_provision_held_1") + " (one Read All)",
      [](double) { return true; }, rows);
  // The baseline for 32 held modules stays unjudged, like the one-module baseline above.
  rows.back().met = "—";
  // Worked: one held module at 100 ms allows 120 ms for 32 modules.
  const std::string ofHeldOne = heldOne == f.end() ? "?" : Format(1.2 * heldOne->second) + " ms";
  AddCliRow(
      run, f, "cli_provision_held_32",
      "`vesk7t-cli provision` of 32 modules that hold the profile already, one emulator, process "
      "start to exit",
      "at most 1.2 × one module's time (" + ofHeldOne + "); line time " +
          lineTime("cli_provision_held_32") + ", one Read All on each line at once",
      [&](double ms) { return heldOne != f.end() && ms <= 1.2 * heldOne->second; }, rows);
}

// The command-line tool against the far side of a hostile line: its
// timeout and its memory hold whatever arrives, and a hang-up ends the wait.
void AddHostileLineRows(const bench::ChildOutput& run, std::vector<Row>& rows) {
  // bench_hostile_line prints m_hostile<case>_ms, _max_ms, _status and _timeout_ms for each case.
  // The timed helper reads them under "m_hostile" plus the case name, such as m_hostilesilent_ms.
  const std::map<std::string, double> f = bench::ParseNameValueLines(run.out);
  const std::string why = run.ok() ? "no figure" : "failed: " + run.failure;
  const auto has = [&](const std::string& key) { return f.count(key) != 0; };
  const std::string runs = has("hostile_runs") ? Count(f.at("hostile_runs")) : "?";
  const auto timed = [&](const std::string& name, const std::string& measure, const std::string& goal,
                         const std::function<bool(double ms, double timeout)>& met) {
    const std::string key = "m_hostile" + name;
    // Without both the median and the timeout there is nothing to judge; the row still appears and
    // says why.
    if (!has(key + "_ms") || !has(key + "_timeout_ms")) {
      rows.push_back({measure, why, goal, "—", "—", "—"});
      return;
    }
    const double ms = f.at(key + "_ms");
    const double timeout = f.at(key + "_timeout_ms");
    // The status shown is the one the program printed for the case, the exit status of its last
    // run.
    rows.push_back(
        {measure + " (median of " + runs + " runs; exit status " + Count(f.at(key + "_status")) + ")",
         Format(ms) + " ms (max " + Format(f.at(key + "_max_ms")) + " ms; timeout " + Format(timeout) +
             " ms)",
         goal, Met(met(ms, timeout)), "—", "—"});
  };
  // From process start to exit: start-up, opening and closing the port come
  // on top of the wait, so the flood is held against the silent line.
  timed("silent", "`vesk7t-cli read --timeout 1000`, nothing answers, process start to exit",
        "within 100 ms of the timeout", [](double ms, double timeout) { return ms - timeout <= 100; });
  // With no silent figure this stays 0, and the flood's predicate then counts the goal as unmet
  // rather than judging against zero.
  const double silentMs = has("hostile_silent_ms") ? f.at("hostile_silent_ms") : 0;
  const std::string offered =
      has("hostile_flood_mb_sent") ? Format(f.at("hostile_flood_mb_sent")) + " MB offered per run" : "";
  timed("flood",
        "`vesk7t-cli read --timeout 1000` against a flood of 0xAF bytes (" + offered +
            "), process start to exit",
        "within 20 ms of the silent line's time",
        [&](double ms, double) { return silentMs > 0 && ms - silentMs <= 20; });
  // The peak-memory row needs both peaks. It is met when the flood's peak exceeds the silent
  // line's by at most 4 MB: 9.5 against 6.0 MB is 3.5 over, so it is met.
  if (has("hostile_flood_peak_mb") && has("hostile_silent_peak_mb")) {
    const double flood = f.at("hostile_flood_peak_mb");
    const double silent = f.at("hostile_silent_peak_mb");
    rows.push_back({"Peak memory (ru_maxrss) of that read under the flood, beside the silent line's " +
                        Format(silent) + " MB",
                    Format(flood) + " MB", "flat: within 4 MB of the silent line's",
                    Met(flood - silent <= 4), "—", "—"});
  } else {
    rows.push_back({"Peak memory of the read under the flood", why, "flat", "—", "—", "—"});
  }
  // Worked: a 5000 ms timeout requires the read to end in under 500 ms, which shows it did not
  // wait out its timeout after the hang-up.
  timed("hangup",
        "`vesk7t-cli read --timeout 5000`, the far side hangs up once the request has arrived, "
        "process start to exit",
        "ends at the hang-up: < 10 % of the timeout",
        [](double ms, double timeout) { return ms < timeout / 10; });
  // The 100 ms allowance covers start-up, opening and closing, as for the silent line, here on top
  // of a 100 ms timeout.
  timed("no_bytes",
        "`vesk7t-cli read --timeout 100` on a line that takes no bytes (output suspended), process "
        "start to exit",
        "within 100 ms of the timeout, sending included",
        [](double ms, double timeout) { return ms - timeout <= 100; });
}

// These three names are both the filter passed to the protocol benchmark and the keys its CSV rows
// are found by, so they must match the BENCHMARK registrations.
constexpr const char* kAssemblerRandom = "BM_AssemblerRandomBytes";
constexpr const char* kAssemblerFrames = "BM_AssemblerGoodFrames";
constexpr const char* kFrequencyCheck = "BM_FreqCodeToMhzAllCodes";

void AddProtocolRows(const bench::ChildOutput& run, std::vector<Row>& rows) {
  const std::map<std::string, bench::BenchmarkRow> found = bench::ParseBenchmarkCsv(run.out);
  const std::string why = run.ok() ? "no figure" : "failed: " + run.failure;
  // With --benchmark_report_aggregates_only, Google Benchmark prints only the aggregates of the
  // repetitions, named <benchmark>_median, _mean and so on; only the median is used.
  const auto median = [&](const char* name) -> const bench::BenchmarkRow* {
    const auto at = found.find(std::string(name) + "_median");
    return at == found.end() ? nullptr : &at->second;
  };
  const auto throughput = [&](const char* name, std::string measure) {
    const bench::BenchmarkRow* row = median(name);
    if (row == nullptr) {
      rows.push_back({std::move(measure), why, "> 200 MB/s", "—", "—", "—"});
      return;
    }
    // The row's bytes per second is turned into decimal megabytes: 250000000 reads "250 MB/s",
    // which meets the > 200 goal.
    const double mbPerSecond = row->bytesPerSecond / 1e6;
    rows.push_back({std::move(measure), Format(mbPerSecond) + " MB/s", "> 200 MB/s",
                    Met(mbPerSecond > 200), "—", "—"});
  };
  throughput(kAssemblerRandom,
             "Response assembler throughput, random bytes (median, per processor second)");
  throughput(kAssemblerFrames, "Response assembler throughput, back-to-back good frames");
  const std::string measure = "Exhaustive `FreqCodeToMhz` pass over all 2^24 codes (median)";
  if (const bench::BenchmarkRow* row = median(kFrequencyCheck)) {
    // The CSV gives times in the row's own time unit (milliseconds for this benchmark, as
    // registered), so they are scaled to milliseconds before formatting.
    const double perUnit = bench::MillisecondsPer(row->timeUnit);
    rows.push_back({measure,
                    Format(row->cpuTime * perUnit) + " ms processor (" +
                        Format(row->realTime * perUnit) + " ms wall)",
                    "none set", "—", "—", "—"});
  } else {
    rows.push_back({measure, why, "none set", "—", "—", "—"});
  }
}

// Names the compiler that built this report program from its predefined version macros. Clang is
// tested first because it also defines __GNUC__.
std::string Compiler() {
#if defined(__clang__)
  return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
  return std::string("g++ ") + __VERSION__;
#else
  return "unknown compiler";
#endif
}

// Markdown cells must not break the table.
std::string Cell(std::string text) {
  // Each pipe gains a backslash so it is not read as a column boundary. The search then resumes
  // past the two-character escape so the same pipe is not found again: "a|b" finds the pipe at 1,
  // becomes "a\|b", and the search resumes at 3.
  for (std::size_t at = 0; (at = text.find('|', at)) != std::string::npos; at += 2) {
    text.replace(at, 1, "\\|");
  }
  return text;
}

void PrintFenced(std::FILE* out, const std::string& title, const std::string& text) {
  // A newline is added only when the text lacks a final one, so the closing fence starts its own
  // line; empty text gives an empty fenced block.
  std::fprintf(out, "\n%s\n\n```\n%s%s```\n", title.c_str(), text.c_str(),
               !text.empty() && text.back() != '\n' ? "\n" : "");
}

// The report goes to standard output, or to `path`: written beside it and
// renamed over it once whole, so a run that fails half way leaves the last
// report as it was.
std::string PartialPath(const std::string& path) { return path + ".partial"; }

// Writes to <path>.partial, such as report.md.partial, and says on stderr why it cannot. A null
// result tells main to stop.
std::FILE* OpenReport(const std::string& path) {
  if (path.empty()) return stdout;
  std::FILE* out = std::fopen(PartialPath(path).c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "bench_report: cannot write %s: %s\n", PartialPath(path).c_str(),
                 std::strerror(errno));
  }
  return out;
}

bool CloseReport(std::FILE* out, const std::string& path) {
  // Standard output is only flushed, and the result tells whether the buffered report got out.
  if (out == stdout) return std::fflush(stdout) == 0;
  // The error flag is read before fclose, since the stream cannot be queried once closed. A write
  // error, a close error or a failed rename each remove the partial file and leave any earlier
  // report at path in place.
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written || std::rename(PartialPath(path).c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "bench_report: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::remove(PartialPath(path).c_str());
    return false;
  }
  std::fprintf(stderr, "bench_report: wrote %s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App commandLine("Runs the measuring programs and writes the benchmark report.", "bench_report");
  DeclareOptions(commandLine, options);
  if (const std::optional<int> status = bench::ParseCommandLine(commandLine, argc, argv)) return *status;
  // Opened before any measuring program runs, so an unwritable path ends the program with status 1
  // before minutes of runs are spent.
  std::FILE* out = OpenReport(options.output);
  if (out == nullptr) return 1;
  const std::string date = bench::UtcNow();
  // The load average is taken before and after all runs, so the report shows how busy the shared
  // machine was around them.
  const std::string loadBefore = bench::LoadAverage();

  std::vector<std::string> serialArgs = {options.serial, "--figures"};
  if (options.quick) {
    // --quick shortens bench_serial's idle time, runs, rounds, bytes and closes; the values are
    // passed as text arguments.
    serialArgs.insert(serialArgs.end(), {"--idle-seconds", "1", "--runs", "1", "--rounds", "2",
                                         "--bytes", "300", "--closes", "20", "--original-closes", "3"});
  }
  std::fprintf(stderr, "bench_report: serial transport, this design and the original model\n");
  // Each measuring program runs to its end in turn under a 600 s limit passed to RunChild. Their
  // outputs are only read once all have run.
  const bench::ChildOutput serial = bench::RunChild(serialArgs, 600s);

  std::fprintf(stderr, "bench_report: protocol (Google Benchmark)\n");
  // The anchored filter runs exactly the three benchmarks the report reads. Without ^ and $,
  // BM_AssemblerGoodFrames would also match BM_AssemblerGoodFramesNotifyingAWindow.
  const bench::ChildOutput protocol =
      bench::RunChild({options.protocol, "--benchmark_format=csv",
                       options.quick ? "--benchmark_repetitions=2" : "--benchmark_repetitions=5",
                       "--benchmark_report_aggregates_only=true",
                       std::string("--benchmark_filter=^(") + kAssemblerRandom + "|" + kAssemblerFrames +
                           "|" + kFrequencyCheck + ")$"},
                      600s);

  std::fprintf(stderr, "bench_report: vesk7t-cli against the paced emulated modules\n");
  const bench::ChildOutput cli = bench::RunChild(
      {options.cli, "--runs", options.quick ? "5" : "30", "--slow-runs", options.quick ? "2" : "7"},
      600s);

  std::fprintf(stderr, "bench_report: vesk7t-cli against hostile lines\n");
  const bench::ChildOutput hostile =
      bench::RunChild({options.hostileLine, "--runs", options.quick ? "2" : "5"}, 600s);

  // Stays empty without --app, which AddAppRows reads as a window that was not measured.
  std::optional<bench::ChildOutput> app;
  if (!options.app.empty()) {
    std::fprintf(stderr, "bench_report: window (%s)\n", options.app.c_str());
    app = bench::RunChild({options.app}, 600s);
  }
  const std::string loadAfter = bench::LoadAverage();

  // The table's sections follow this order of calls.
  std::vector<Row> rows;
  AddSerialRows(serial, rows);
  AddAppRows(options, app, rows);
  AddCliRows(cli, rows);
  AddHostileLineRows(hostile, rows);
  AddProtocolRows(protocol, rows);

  std::fprintf(out, "# Benchmark report\n\nWritten by `scripts/bench.sh`.\n\n");
  std::fprintf(out,
               "Measured %s on `%s`, %s, %ld cores; load average (1, 5, 15 min) %s at the start "
               "and %s at the end, on a machine shared with other builds. %s build, %s.%s\n\n",
               date.c_str(), bench::KernelAndMachine().c_str(), bench::ProcessorModel().c_str(),
               bench::CoreCount(), loadBefore.c_str(), loadAfter.c_str(), VESK_BUILD_TYPE,
               Compiler().c_str(), options.quick ? " Quick run: rough figures." : "");
  // The six columns match Row's six fields in order.
  std::fprintf(
      out, "| Measure | Vesk_7T | Goal | Goal met | Original design (model) | Original ÷ Vesk_7T |\n");
  std::fprintf(out, "|---|---|---|---|---|---|\n");
  for (const Row& r : rows) {
    // Met and ratio go unescaped, since they hold only fixed words or a formatted number with the
    // ratio sign.
    std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", Cell(r.measure).c_str(),
                 Cell(r.figure).c_str(), Cell(r.goal).c_str(), r.met.c_str(), Cell(r.original).c_str(),
                 r.ratio.c_str());
  }
  std::fprintf(
      out,
      "\nThe original design is a model built only inside the benchmark "
      "(`bench/serial/original_receive_loop.*`): its receive thread loops without pause, asking "
      "the driver how many bytes wait (FIONREAD) and reading them, and its `Close` signals a stop "
      "event and sleeps a fixed 200 ms. Both designs run on the same pseudo-terminal in the same "
      "run, taking turns. A ratio above 1 means Vesk_7T spends less; a latency ratio below 1 means "
      "the busy loop, which never leaves the processor, saw the byte sooner. CPU is the process's "
      "user + system time from `getrusage` over the idle time; latency runs from the far side's "
      "write to the `OnReceiveChar` call on the steady clock; throughput is bytes per second of "
      "processor time, median of Google Benchmark repetitions.\n");
  // Raw outputs come below the table: the window's whenever it ran, and the others only when their
  // program failed, so a reader can see where a failed row came from.
  if (app) PrintFenced(out, "What the window's benchmark (`" + options.app + "`) printed:", app->out);
  if (!serial.ok())
    PrintFenced(out, "bench_serial failed (" + serial.failure + "); it printed:", serial.out);
  if (!cli.ok()) PrintFenced(out, "bench_cli failed (" + cli.failure + "); it printed:", cli.out);
  if (!hostile.ok()) {
    PrintFenced(out, "bench_hostile_line failed (" + hostile.failure + "); it printed:", hostile.out);
  }
  if (!protocol.ok()) {
    PrintFenced(out, "bench_protocol failed (" + protocol.failure + "); it printed:", protocol.out);
  }
  // The exit status reflects only whether the report was written; a measuring program's failure
  // shows in the report itself.
  return CloseReport(out, options.output) ? 0 : 1;
}
