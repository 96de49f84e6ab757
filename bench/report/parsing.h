#pragma once
// Reading the figures the measuring programs print.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// "name value" lines (bench_serial --figures); other lines are skipped.
std::map<std::string, double> ParseNameValueLines(std::string_view text);

// One aggregate row of Google Benchmark's CSV output.
struct BenchmarkRow {
  double realTime = 0;
  double cpuTime = 0;
  std::string timeUnit;  // "ns", "us", "ms" or "s"
  double bytesPerSecond = 0;
};

// Rows by benchmark name (with its aggregate suffix, e.g. "BM_X_median").
std::map<std::string, BenchmarkRow> ParseBenchmarkCsv(std::string_view text);

// Milliseconds in one unit of `timeUnit`; 0 for an unknown unit.
double MillisecondsPer(const std::string& timeUnit);

// A figure found in free text: the number, its unit as printed, the line.
struct TextFigure {
  double value = 0;
  std::string unit;
  std::string line;
};

// The first figure, on a line that mentions one of `keywords` (any case), that
// comes after the keyword and carries one of `units` (any case, "%" too): "1.5 ms",
// "12MB", or a name ending in the unit followed by its value ("startup_ms 180").
std::optional<TextFigure> FindFigure(std::string_view text, const std::vector<std::string>& keywords,
                                     const std::vector<std::string>& units);

// The first line that mentions one of `keywords` (any case), trimmed.
std::optional<std::string> FindLine(std::string_view text, const std::vector<std::string>& keywords);

}  // namespace bench
