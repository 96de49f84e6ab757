#pragma once
// What -p/--port names: a port number ("COM5", "\\.\COM10" or "5") or a
// device path ("/dev/ttyUSB0", "/dev/serial/by-id/...").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/cli/parameters.h"

namespace cli {

struct PortArgument {
  std::optional<std::uint32_t> number;  // set for COM<n> and <n>
  std::string path;                     // set otherwise
  std::string text;                     // as given, for messages
};

// Throws Failure(kInvalidValue) for an empty text, COM0, a number out of
// range or a name that is neither a COM name, a number nor a path; the
// message starts with `given`, what gave the text ("-p/--port",
// "VESK7T_PORT").
PortArgument ParsePortArgument(const std::string& text, std::string_view given = "-p/--port");

// The one name of a port, whichever way it was typed: "COM200" for "200",
// "com200" and "\\.\COM200"; a device path as it was given.
std::string PortNameOf(const PortArgument& port);

// The device `port` leads to as far as it can be told without opening it
// (COM<n> resolved, symbolic links followed), so that two names of one port
// compare equal: "COM200", "200" and the device behind them. Only for
// comparing: the port is opened by its name as given.
std::string PortIdentity(const PortArgument& port);

// What a fleet record needs to tell which adapter a module sat on: "port"
// by its one name (PortNameOf: "COM200" however it was typed), the "device" it leads to and, where the system knows them, the
// adapter's "by_id" link (/dev/serial/by-id/...) and "usb_serial" number.
Json PortJson(const PortArgument& port);

}  // namespace cli
