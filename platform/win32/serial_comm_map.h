#pragma once
// The system's serial device map (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), which
// port drivers fill as ports come and go. Shared by the Win32 backend files
// of platform/ only.

#include <compare>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MappedPort {
  std::string device;  // the kernel device, e.g. "\Device\Serial0"
  std::string port;    // its port name, e.g. "COM1"
  auto operator<=>(const MappedPort&) const = default;
};

// The map's entries in order; nullopt when the map cannot be read.
std::optional<std::vector<MappedPort>> SerialCommMap();

}  // namespace platform
