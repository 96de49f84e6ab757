#pragma once
// The --verbose trace: one line per event on stderr, with the local time to
// the millisecond, bytes as hex.

#include <cstdint>
#include <span>
#include <string>

namespace emulator {

class TrafficLog {
 public:
  explicit TrafficLog(bool enabled) : m_enabled(enabled) {}

  bool Enabled() const { return m_enabled; }

  // "12:34:56.789 <what>"
  void Line(const std::string& what) const;

  // "12:34:56.789 <what> AF AF 00 ..."
  void Bytes(const std::string& what, std::span<const std::uint8_t> bytes) const;

  static std::string Hex(std::span<const std::uint8_t> bytes);

 private:
  bool m_enabled;
};

}  // namespace emulator
