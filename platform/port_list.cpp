/*
 * Builds the port list by trying every number from 1 to kHighestPort. A name that resolves to no
 * device is skipped. The rest are opened once, and StandingOf turns the opening's error code into
 * free, busy, denied or left out.
 */
#include "platform/port_list.h"

#include "platform/device_access.h"
#include "platform/port_names.h"
#include "platform/serial_device.h"

namespace platform {

namespace {

constexpr std::uint32_t kHighestPort = 255;

}  // namespace

std::optional<PortStanding> StandingOf(const Error& opened, const std::string& device) {
  switch (opened.code) {
    case ErrorCode::kNone:
      return PortStanding{PortState::kFree, {}};
    case ErrorCode::kBusy:
      return PortStanding{PortState::kBusy, opened.text};
    case ErrorCode::kAccessDenied: {
      const std::string why = ExplainAccessProblem(device);
      // The device's permission explanation follows the system's text after ". " when there is
      // one; otherwise only the system's text is kept.
      return PortStanding{PortState::kNoPermission, why.empty() ? opened.text : opened.text + ". " + why};
    }
    default:
      // No device behind the name, or none that is a serial port.
      return std::nullopt;
  }
}

std::vector<PortListing> ListPorts() {
  std::vector<PortListing> ports;
  for (std::uint32_t n = 1; n <= kHighestPort; ++n) {
    const std::string name = PortName(n);
    const std::optional<std::string> device = ResolvePortName(name);
    if (!device) continue;
    PortListing port;
    port.number = n;
    port.name = ShortPortName(n);
    port.device = *device;
    // The standing is settled before the USB lookup, so a port that is left out is never
    // described.
    const std::optional<PortStanding> standing = StandingOf(OpenSerialPort(name).error, *device);
    if (!standing) continue;
    port.state = standing->state;
    port.reason = standing->reason;
    port.usb = DescribeUsbDevice(*device);
    port.published = IsPublishedPort(n);
    ports.push_back(std::move(port));
  }
  return ports;
}

}  // namespace platform
