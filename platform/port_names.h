#pragma once
// Port names "COM<n>" and where they lead on this system. The names are the
// same everywhere; where they lead is the OS backend's (platform/backend.h).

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

// The device a bare device name stands for where the system names its
// devices so ("ttyUSB0" -> "/dev/ttyUSB0" on Linux); nullopt for a name
// with a directory in it, and always on Windows, whose ports go by COM<n>.
std::optional<std::string> DeviceOfBareName(const std::string& name);

// What stands between this user and the ports' names, in words: on Linux
// why the port directory's links are ignored ("/tmp/vesk7t-1000/ports: others
// may write to it; its links are ignored"). "" when nothing does (always on
// Windows, which has no port directory).
std::string PortDirectoryProblem();

// Where port names that are no fixed device are looked up, for a message
// on a name that leads nowhere: on Linux the port directory ("the port
// directory /run/user/1000/vesk7t/ports"); on Windows the system's table
// of COM ports.
std::string PortNamesLookedUpIn();

// The device a port name ("COM5" or "\\.\COM10") leads to on this system;
// nullopt when none. On Linux a device node (platform/linux/port_names.h
// tells how it is found); on Windows the system's own device for COM<n>.
std::optional<std::string> ResolvePortName(const std::string& name);

// Whether COM<n> is a port a running program published in the port
// directory (an emulated module, or its tap), not a device of the system's
// own. Always false on Windows, which has no port directory.
bool IsPublishedPort(std::uint32_t n);

// Whether port n is known to be gone, judged without opening it: on Linux
// its name leads nowhere now; on Windows neither the system's name table
// nor its device map knows COM<n>. For a port list kept up to date.
bool PortVanished(std::uint32_t n);

// For a tooltip: the device port n leads to, with what the system knows of
// its hardware ("/dev/ttyUSB0 (USB-Serial Controller)", or the name the
// device manager shows); "" when the port leads nowhere.
std::string DescribePort(std::uint32_t n);

}  // namespace platform
