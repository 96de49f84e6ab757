/*
 * Picks the port for a reading command when none is named. OnlyFreePort keeps only free listings
 * and splits them into published, emulated ports and ports with a USB vendor id. Exactly one
 * adapter wins; with no adapter, exactly one emulated port wins; anything else raises
 * Failure(kUsage) listing the candidates. GuessPort feeds it the current ListPorts, announces the
 * choice and parses the chosen name as if it had been typed.
 */
#include "tools/cli/port_guess.h"

#include "tools/cli/exit_status.h"
#include "tools/cli/output.h"

namespace cli {

namespace {

std::string Listed(const std::vector<platform::PortListing>& ports) {
  std::string text;
  for (const platform::PortListing& port : ports) {
    // This builds a list such as "COM33 (/dev/ttyUSB0), COM34 (/dev/ttyUSB1)".
    text += (text.empty() ? "" : ", ") + port.name + " (" + port.device + ")";
  }
  return text;
}

}  // namespace

GuessedPort OnlyFreePort(const std::vector<platform::PortListing>& ports) {
  std::vector<platform::PortListing> adapters;
  std::vector<platform::PortListing> emulated;
  for (const platform::PortListing& port : ports) {
    // Busy ports and ports without permission are never candidates.
    if (port.state != platform::PortState::kFree) continue;
    // Published is tested first, so an emulated port never counts as an adapter; listings that are
    // neither published nor carry a vendor id are dropped.
    if (port.published) {
      emulated.push_back(port);
    } else if (!port.usb.vendorId.empty()) {
      adapters.push_back(port);
    }
  }
  const std::string given = "no port given (-p PORT, or VESK7T_PORT)";
  if (adapters.size() == 1) return {adapters.front(), "the only free USB serial adapter"};
  // Adapters are decided before emulated ports, so several adapters are refused even when exactly
  // one emulated port exists.
  if (adapters.size() > 1) {
    throw Failure(ExitStatus::kUsage,
                  given + ", and there are several free USB serial adapters: " + Listed(adapters) +
                      "; name one with -p");
  }
  if (emulated.size() == 1) return {emulated.front(), "the only emulated module"};
  if (emulated.size() > 1) {
    throw Failure(ExitStatus::kUsage,
                  given + ", and there are several emulated modules' ports: " + Listed(emulated) +
                      "; name one with -p");
  }
  throw Failure(ExitStatus::kUsage,
                given + ", and no free USB serial adapter or emulated module was found; vesk7t-cli "
                        "ports lists the ports there are");
}

PortArgument GuessPort() {
  const GuessedPort guessed = OnlyFreePort(platform::ListPorts());
  const std::string& usbName = guessed.port.usb.product;
  Say("no port given: using " + guessed.port.name + " (" + guessed.port.device +
      (usbName.empty() ? "" : ", " + usbName) + "), " + guessed.why);
  // Going back through ParsePortArgument gives the guessed port the same checks and the same limit
  // of 255 as a typed one.
  return ParsePortArgument(guessed.port.name);
}

}  // namespace cli
