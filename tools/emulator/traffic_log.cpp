/*
 * Writes the --verbose trace to stderr. Line prepends a local time of day with milliseconds and
 * the prefix; Bytes appends the bytes as spaced hex. Both return at once when disabled, so no
 * timestamp or hex text is built then.
 */
#include "tools/emulator/traffic_log.h"

#include <chrono>
#include <ctime>
#include <iostream>

namespace emulator {

namespace {

std::string Timestamp() {
  using std::chrono::system_clock;
  const system_clock::time_point now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Taken from the same `now` as the seconds, so the two parts agree; for example, an epoch count
  // ending in 123 ms gives 123.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

}  // namespace

std::string TrafficLog::Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    // High nibble first, so 0xAF becomes "AF".
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

void TrafficLog::Line(const std::string& what) const {
  if (!m_enabled) return;
  std::cerr << Timestamp() + ' ' + m_prefix + what + '\n';
}

void TrafficLog::Bytes(const std::string& what, std::span<const std::uint8_t> bytes) const {
  if (!m_enabled) return;
  Line(what + ' ' + Hex(bytes));
}

}  // namespace emulator
