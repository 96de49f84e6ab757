/*
 * Extracts numbers from the text that measuring programs print. It handles three forms: "name
 * value" lines, Google Benchmark CSV with a header row, and free text where a figure sits after a
 * keyword and is recognised by its unit. Every parser first cuts the text into lines with Lines.
 * Keyword and unit matching lowers both sides byte by byte, so positions in the lowered copy match
 * positions in the original line. Results copy the text they keep into std::string and do not
 * point into the input.
 */
#include "bench/report/parsing.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>

namespace bench {
namespace {

// A final newline adds no empty last line, but blank lines in the middle are kept: "a\n\nb" gives
// three lines. A trailing '\r' stays and is later removed by Trim.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Empty fields are kept, so "a,,b" gives three fields and an empty line gives one empty field.
std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t end = line.find(separator);
    fields.push_back(line.substr(0, end));
    if (end == std::string_view::npos) return fields;
    line.remove_prefix(end + 1);
  }
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast to unsigned char keeps bytes of 0x80 and above from reaching tolower as negative
  // values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<double> Number(std::string_view text) {
  text = Trim(text);
  // A leading quote drops the first and last characters, so "\"1.5\"" reads as 1.5.
  if (!text.empty() && text.front() == '"') text = text.substr(1, text.size() - 2);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be the number: "12ms" or an empty field gives no value.
  if (error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes of 0x80 and above count as word bytes, so digits touching UTF-8 letters are treated as
  // part of a word.
  return std::isalnum(u) != 0 || c == '_' || u >= 0x80;
}

bool IsUnitByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Letters, '%' and non-ASCII bytes may form a unit, which lets units such as "%" and multi-byte
  // ones through.
  return std::isalpha(u) != 0 || u >= 0x80 || c == '%';
}

// `word` must already be lowered by the caller; only the candidate units are lowered here.
bool OneOf(const std::string& word, const std::vector<std::string>& units) {
  return std::any_of(units.begin(), units.end(), [&](const std::string& u) { return Lower(u) == word; });
}

// The unit of a name such as "startup_ms" or "rss (MB)" just before a value.
std::string UnitOfName(std::string_view before) {
  std::size_t end = before.size();
  while (end > 0 && (std::isspace(static_cast<unsigned char>(before[end - 1])) != 0 ||
                     before[end - 1] == ':' || before[end - 1] == '=' || before[end - 1] == ')')) {
    --end;
  }
  std::size_t start = end;
  while (start > 0 && IsUnitByte(before[start - 1])) --start;
  if (start == end || start == 0) return {};
  const char joint = before[start - 1];
  return joint == '_' || joint == '(' || joint == '[' ? std::string(before.substr(start, end - start))
                                                      : std::string();
}

std::optional<TextFigure> FigureAfter(std::string_view line, std::size_t from,
                                      const std::vector<std::string>& units) {
  // The lowered copy is only used to compare units, at the same indexes as `line`.
  const std::string lower = Lower(line);
  for (std::size_t i = from; i < line.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(line[i])) == 0) continue;
    // Digits glued to a word, such as "p99", or following a '.' are not figures; the rest of that
    // word is skipped.
    if (i > 0 && (IsWordByte(line[i - 1]) || line[i - 1] == '.')) {
      while (i + 1 < line.size() && IsWordByte(line[i + 1])) ++i;  // part of a word: "p99", "COM200"
      continue;
    }
    double value = 0;
    // from_chars takes the longest number here, so "1.5 ms" gives 1.5 and the unit is then found
    // after the spaces. Only spaces, not tabs, are skipped before the unit.
    const auto [end, error] = std::from_chars(line.data() + i, line.data() + line.size(), value);
    if (error != std::errc()) continue;
    std::size_t after = static_cast<std::size_t>(end - line.data());
    std::size_t unitStart = after;
    while (unitStart < line.size() && line[unitStart] == ' ') ++unitStart;
    std::size_t unitEnd = unitStart;
    while (unitEnd < line.size() && IsUnitByte(line[unitEnd])) ++unitEnd;
    const std::string unit = lower.substr(unitStart, unitEnd - unitStart);
    // A unit printed after the number is tried first; a unit taken from the name is the fallback.
    if (OneOf(unit, units)) {
      return TextFigure{value, std::string(line.substr(unitStart, unitEnd - unitStart)),
                        std::string(Trim(line))};
    }
    // With keyword "startup" in "startup_ms 180", the text before the number is "_ms ". UnitOfName
    // turns that into "ms", so 180 is returned in ms.
    const std::string named = UnitOfName(line.substr(from, i - from));
    if (OneOf(Lower(named), units)) return TextFigure{value, named, std::string(Trim(line))};
    // The loop's ++i then resumes just past this number, so its fraction digits are not scanned
    // again.
    i = after - 1;
  }
  return {};
}

}  // namespace

std::map<std::string, double> ParseNameValueLines(std::string_view text) {
  std::map<std::string, double> values;
  for (std::string_view line : Lines(text)) {
    const std::vector<std::string_view> fields = Split(Trim(line), ' ');
    // Exactly two single-space-separated fields are needed; a double space adds an empty field and
    // the line is skipped. A later line with the same name overwrites an earlier one.
    if (fields.size() != 2) continue;
    if (std::optional<double> value = Number(fields[1])) values[std::string(fields[0])] = *value;
  }
  return values;
}

std::map<std::string, BenchmarkRow> ParseBenchmarkCsv(std::string_view text) {
  std::map<std::string, BenchmarkRow> rows;
  std::vector<std::string_view> header;
  const auto column = [&](std::string_view name) {
    return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  for (std::string_view line : Lines(text)) {
    const std::vector<std::string_view> fields = Split(Trim(line), ',');
    if (fields.empty() || fields[0].empty()) continue;
    // Any row whose first field is "name" becomes the header for the rows that follow it.
    if (fields[0] == "name") {
      header = fields;
      continue;
    }
    // Rows before any header, or with fewer fields than the header, are skipped.
    if (header.empty() || fields.size() < header.size()) continue;
    const auto number = [&](std::string_view name) {
      const std::size_t at = column(name);
      // A missing or non-numeric cell reads as 0.
      return at < fields.size() ? Number(fields[at]).value_or(0) : 0;
    };
    std::string_view name = fields[0];
    if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
    BenchmarkRow row;
    row.realTime = number("real_time");
    row.cpuTime = number("cpu_time");
    const std::size_t unitAt = column("time_unit");
    if (unitAt < fields.size()) row.timeUnit = std::string(Trim(fields[unitAt]));
    row.bytesPerSecond = number("bytes_per_second");
    // Duplicate benchmark names keep the last row.
    rows[std::string(name)] = row;
  }
  return rows;
}

// A CSV real_time of 2500 with unit "us" is 2500 × 1e-3 = 2.5 ms.
double MillisecondsPer(const std::string& timeUnit) {
  if (timeUnit == "ns") return 1e-6;
  if (timeUnit == "us") return 1e-3;
  if (timeUnit == "ms") return 1;
  if (timeUnit == "s") return 1e3;
  return 0;
}

std::optional<TextFigure> FindFigure(std::string_view text, const std::vector<std::string>& keywords,
                                     const std::vector<std::string>& units) {
  for (std::string_view line : Lines(text)) {
    const std::string lower = Lower(line);
    for (const std::string& keyword : keywords) {
      // Only the first occurrence of each keyword on a line is tried. Lines are checked in order
      // and keywords in list order, and the first figure found wins.
      const std::size_t at = lower.find(Lower(keyword));
      if (at == std::string::npos) continue;
      if (std::optional<TextFigure> figure = FigureAfter(line, at + keyword.size(), units)) {
        return figure;
      }
    }
  }
  return {};
}

std::optional<std::string> FindLine(std::string_view text, const std::vector<std::string>& keywords) {
  for (std::string_view line : Lines(text)) {
    const std::string lower = Lower(line);
    for (const std::string& keyword : keywords) {
      // The first line that contains any keyword is returned, even if it has no number.
      if (lower.find(Lower(keyword)) != std::string::npos) return std::string(Trim(line));
    }
  }
  return {};
}

}  // namespace bench
