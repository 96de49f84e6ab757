/*
 * Implements the ports subcommand. RunPorts first passes any port-directory problem to Say, then
 * takes platform::ListPorts. With --json it prints one object per port, with every key present
 * even when empty. Otherwise it prints one line per port with name, device, state and a compact
 * hardware summary from Hardware, plus an indented reason line when one exists. AddPortsCommand
 * registers the command and its --json flag with CLI11.
 */
#include "tools/cli/ports_command.h"

#include "platform/port_list.h"
#include "platform/port_names.h"
#include "tools/cli/output.h"

namespace cli {

namespace {

const char* StateText(platform::PortState state) {
  switch (state) {
    case platform::PortState::kFree:
      return "free";
    case platform::PortState::kBusy:
      return "busy";
    case platform::PortState::kNoPermission:
      return "no permission";
  }
  // A state outside the three cases gives empty text.
  return "";
}

// "0403:6001 FTDI FT232R USB UART, serial A50285BI, /dev/serial/by-id/..."
std::string Hardware(const platform::UsbDescription& usb) {
  std::string text;
  // Empty parts are skipped, so ", " appears only between parts that are present.
  const auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ", ";
    text += part;
  };
  // The id pair is formed only when a vendor id exists; manufacturer and product follow it,
  // separated by spaces, as in "0403:6001 FTDI FT232R USB UART".
  std::string ids = usb.vendorId.empty() ? "" : usb.vendorId + ":" + usb.productId;
  for (const std::string* name : {&usb.manufacturer, &usb.product}) {
    if (!name->empty()) ids += (ids.empty() ? "" : " ") + *name;
  }
  add(ids);
  if (!usb.serial.empty()) add("serial " + usb.serial);
  add(usb.byIdLink);
  return text;
}

}  // namespace

void RunPorts(const PortsArguments& args) {
  // A pinned or emulated port missing from the list is explained here.
  if (const std::string problem = platform::PortDirectoryProblem(); !problem.empty()) {
    Say(problem);
  }
  const std::vector<platform::PortListing> ports = platform::ListPorts();
  if (args.json) {
    Json list = Json::array();
    for (const platform::PortListing& p : ports) {
      // Unlike the plain listing, the JSON keeps empty strings instead of leaving keys out, so
      // every object has the same keys.
      list.push_back({{"name", p.name},
                      {"device", p.device},
                      {"by_id", p.usb.byIdLink},
                      {"vendor_id", p.usb.vendorId},
                      {"product_id", p.usb.productId},
                      {"manufacturer", p.usb.manufacturer},
                      {"product", p.usb.product},
                      {"serial", p.usb.serial},
                      {"state", StateText(p.state)},
                      {"reason", p.reason}});
    }
    PrintJson(list);
    return;
  }
  // The notice goes through Say; PrintResult below still runs, with empty text.
  if (ports.empty()) Say("no serial port found");
  std::string text;
  for (const platform::PortListing& p : ports) {
    text += p.name + "  " + p.device + "  " + StateText(p.state);
    const std::string hardware = Hardware(p.usb);
    if (!hardware.empty()) text += "  " + hardware;
    text += '\n';
    // The reason goes on its own line, indented under its port.
    if (!p.reason.empty()) text += "    " + p.reason + '\n';
  }
  PrintResult(text);
}

Runner AddPortsCommand(CLI::App& app) {
  Subcommand<PortsArguments> command(
      app, "ports",
      "List every serial port that exists: its COM name, device, /dev/serial/by-id link, USB ids, "
      "manufacturer, product and serial number, and whether it is free, busy (held by another "
      "program) or not permitted to this user (and how to fix that).");
  command.AddJsonFlag("print one JSON array");
  return command.Runs(RunPorts);
}

}  // namespace cli
