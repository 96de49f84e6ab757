#pragma once
// Port names "COM<n>" and where they lead on this system.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// "COM9" for n up to 9, "\\.\COM10" from 10 on.
std::string PortName(std::uint32_t n);

// "COM5" for every n: how lists, links and messages name port n.
std::string ShortPortName(std::uint32_t n);

// "COM5 (/dev/ttyUSB4)": how errors and descriptions name port n's device.
std::string PortLabel(std::uint32_t n, const std::string& device);

// The number n of "COM<n>" or "\\.\COM<n>" (n from 1, no leading zeros);
// nullopt for anything else.
std::optional<std::uint32_t> ParsePortName(const std::string& name);

// The per-user port directory: $XDG_RUNTIME_DIR/vesk7t/ports, else
// /tmp/vesk7t-<uid>/ports, unless SetPortDirectory chose another.
std::string PortDirectory();

// Why the port directory's links are ignored ("/tmp/vesk7t-1000/ports: others
// may write to it; its links are ignored"); "" when it is trusted or absent.
std::string PortDirectoryProblem();

// Points the resolver at another port directory (tests); "" restores the default.
void SetPortDirectory(const std::string& directory);

// Turns the fixed table on or off (on by default). Off, only the port
// directory's links lead anywhere: a test then decides alone which ports
// exist, whatever serial devices the machine has.
void SetFixedTableEnabled(bool enabled);

// The device node a port name ("COM5" or "\\.\COM10") leads to: a COM<n> link in
// the port directory wins over the fixed table. nullopt when neither knows it.
// The fixed table: COM1-32 /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31,
// COM65-96 /dev/ttyACM0-31, COM97-128 /dev/ttyAMA0-31, COM129-160
// /dev/rfcomm0-31. The port directory is only used while it and its parent
// belong to this user and nobody else may write to them, and it is reached
// without following a link. A link published by an emulator that has gone
// leads nowhere.
std::optional<std::string> ResolvePortName(const std::string& name);

// For a tooltip: the device port n leads to, with the USB product name in
// parentheses where the system knows one ("/dev/ttyUSB0 (USB-Serial
// Controller)"); "" when the port leads nowhere.
std::string DescribePort(std::uint32_t n);

// The USB product name of the tty device node `device`, looked up under the
// sysfs root `sysRoot`; "" when it has none (not USB, or not a tty).
std::string UsbProductName(const std::string& device, const std::string& sysRoot = "/sys");

}  // namespace platform
