/*
 * Converts between port numbers and COM names. PortName gives the form that opens, ShortPortName
 * and PortLabel give the form shown to people, and ParsePortName reads either form back.
 */
#include "platform/port_names.h"

#include <limits>
#include <string_view>

namespace platform {

std::string PortName(std::uint32_t n) {
  // From 10 on only the device-namespace form reaches the port on Windows.
  return (n <= 9 ? "COM" : "\\\\.\\COM") + std::to_string(n);
}

std::string ShortPortName(std::uint32_t n) { return "COM" + std::to_string(n); }

std::string PortLabel(std::uint32_t n, const std::string& device) {
  return ShortPortName(n) + " (" + device + ")";
}

std::optional<std::uint32_t> ParsePortName(const std::string& name) {
  static const std::string kDeviceNamespace = "\\\\.\\";
  std::string_view rest = name;
  if (rest.starts_with(kDeviceNamespace)) rest.remove_prefix(kDeviceNamespace.size());
  if (!rest.starts_with("COM")) return std::nullopt;
  rest.remove_prefix(3);
  // Rejects a bare "COM" and any leading zero, so "COM0" and "COM05" give nullopt and each number
  // has a single spelling.
  if (rest.empty() || rest.front() == '0') return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit in 64 bits, so "COM4294967296" is refused before the value can
    // wrap.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace platform
