#pragma once
// The --verbose trace: one line per event on stderr, with the local time to
// the millisecond, bytes as hex.

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace emulator {

class TrafficLog {
 public:
  // `prefix` starts every line, to tell the modules of one process apart.
  explicit TrafficLog(bool enabled, std::string prefix = "")
      : m_enabled(enabled), m_prefix(std::move(prefix)) {}

  bool Enabled() const { return m_enabled; }

  // "12:34:56.789 <prefix><what>", written at once: modules log from their own threads.
  void Line(const std::string& what) const;

  // "12:34:56.789 <prefix><what> AF AF 00 ..."
  void Bytes(const std::string& what, std::span<const std::uint8_t> bytes) const;

  static std::string Hex(std::span<const std::uint8_t> bytes);

 private:
  bool m_enabled;
  std::string m_prefix;
};

}  // namespace emulator
