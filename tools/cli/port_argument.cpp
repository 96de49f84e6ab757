/*
 * Turns the text of -p/--port or VESK7T_PORT into a PortArgument: digit strings and COM names
 * become a port number through platform::ParsePortName, and anything else becomes a device path,
 * with bare names passed through platform::DeviceOfBareName. PortNameOf gives one display name
 * from that, and PortIdentity gives a device string that lets two spellings of one port compare
 * equal. PortJson joins both with the adapter's USB facts for records. Bad text ends in
 * Failure(kInvalidValue), and the message starts with whatever supplied it.
 */
#include "tools/cli/port_argument.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/port_list.h"
#include "platform/port_names.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/shown_text.h"

namespace cli {

namespace {

constexpr std::uint32_t kHighestPort = 255;  // the window's port list ends at COM255

[[noreturn]] void RefusePort(const std::string& text, std::string_view given) {
  throw Failure(ExitStatus::kInvalidValue,
                std::string(given) + ": " + Quoted(text) + " is no port: give COM1 to COM" +
                    std::to_string(kHighestPort) + ", a number from 1 to " +
                    std::to_string(kHighestPort) + ", or a device path such as /dev/ttyUSB0");
}

// "com5", "Com5" and "\\.\com10" as "COM5" and "\\.\COM10"; anything else as it is.
std::string ComInCapitals(std::string text) {
  const std::size_t at = text.starts_with("\\\\.\\") ? 4 : 0;
  if (text.size() >= at + 3) {
    std::string prefix = text.substr(at, 3);
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only letters that spell COM in some mix of case are replaced; "/dev/ttyUSB0" gives "/DE" and
    // keeps its original text.
    if (prefix == "COM") text.replace(at, 3, prefix);
  }
  return text;
}

}  // namespace

PortArgument ParsePortArgument(const std::string& text, std::string_view given) {
  PortArgument port;
  port.text = text;
  // An empty text is refused before any parsing, since it is neither a number nor a path.
  if (text.empty()) RefusePort(text, given);
  const bool digitsOnly =
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  // A bare number such as "5" is parsed as "COM5"; other text is capitalised first, so "com5"
  // parses the same as "COM5".
  std::optional<std::uint32_t> number =
      digitsOnly ? platform::ParsePortName("COM" + text) : platform::ParsePortName(ComInCapitals(text));
  if (number) {
    // A number the parser accepts can still be refused here, for example "300" or "COM300".
    if (*number > kHighestPort) RefusePort(text, given);
    port.number = number;
    return port;
  }
  // Anything that looks like a port name or number but is not a valid one is
  // a mistake, not a file name.
  if (digitsOnly || ComInCapitals(text).starts_with("COM") || text.starts_with("\\\\.\\")) {
    RefusePort(text, given);
  }
  // A path that is not a known bare device name is kept exactly as given.
  port.path = platform::DeviceOfBareName(text).value_or(text);
  return port;
}

std::string PortNameOf(const PortArgument& port) {
  return port.number ? platform::ShortPortName(*port.number) : port.path;
}

std::string PortIdentity(const PortArgument& port) {
  std::string device = port.path;
  if (port.number) {
    const std::string name = platform::ShortPortName(*port.number);
    // A COM name the platform cannot resolve stays its own identity.
    device = platform::ResolvePortName(name).value_or(name);
  }
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(device, error);
  // Where canonicalising fails, the unresolved device text is still returned, so comparing falls
  // back to the text itself.
  return error ? device : resolved.string();
}

Json PortJson(const PortArgument& port) {
  const std::string device = PortIdentity(port);
  const platform::UsbDescription usb = platform::DescribeUsbDevice(device);
  Json facts = {{"port", PortNameOf(port)}, {"device", device}};
  // by_id and usb_serial are added only when the platform reports them, so a port without USB
  // facts gets just port and device.
  if (!usb.byIdLink.empty()) facts["by_id"] = usb.byIdLink;
  if (!usb.serial.empty()) facts["usb_serial"] = usb.serial;
  return facts;
}

}  // namespace cli
