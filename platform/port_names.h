#pragma once
// Port names "COM<n>" and where they lead on this system.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// "COM9" for n up to 9, "\\.\COM10" from 10 on.
std::string PortName(std::uint32_t n);

// The per-user port directory: $XDG_RUNTIME_DIR/vesk7t/ports, else
// /tmp/vesk7t-<uid>/ports, unless SetPortDirectory chose another.
std::string PortDirectory();

// Points the resolver at another port directory (tests); "" restores the default.
void SetPortDirectory(const std::string& directory);

// The device node a port name ("COM5" or "\\.\COM10") leads to: a COM<n> link in
// the port directory wins over the fixed table. nullopt when neither knows it.
std::optional<std::string> ResolvePortName(const std::string& name);

}  // namespace platform
