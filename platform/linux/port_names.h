#pragma once
// Where port names lead on Linux, beyond platform/port_names.h: a COM<n>
// link in the per-user port directory wins over the fixed table
//   COM1-32 /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31,
//   COM97-128 /dev/ttyAMA0-31, COM129-160 /dev/rfcomm0-31.
// The port directory is only used while it and its parent belong to this
// user and nobody else may write to them, and it is reached without
// following a link. A link published by an emulator that has gone leads
// nowhere. Linux only: the emulated module, the tests and the benchmarks
// use these.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The fixed table: port 1 + kTableFamilySize * k + i leads to
// kTableFamilies[k] followed by i, for i below kTableFamilySize.
inline constexpr std::uint32_t kTableFamilySize = 32;
inline constexpr std::array<std::string_view, 5> kTableFamilies = {
    "/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyAMA", "/dev/rfcomm"};

// The per-user port directory: $XDG_RUNTIME_DIR/vesk7t/ports, else
// /tmp/vesk7t-<uid>/ports, unless SetPortDirectory chose another.
std::string PortDirectory();

// Points the resolver at another port directory (tests); "" restores the default.
void SetPortDirectory(const std::string& directory);

// Turns the fixed table on or off (on by default). Off, only the port
// directory's links lead anywhere: a test then decides alone which ports
// exist, whatever serial devices the machine has.
void SetFixedTableEnabled(bool enabled);

// The USB product name of the tty device node `device`, looked up under the
// sysfs root `sysRoot`; "" when it has none (not USB, or not a tty).
std::string UsbProductName(const std::string& device, const std::string& sysRoot = "/sys");

}  // namespace platform
