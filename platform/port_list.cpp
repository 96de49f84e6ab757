#include "platform/port_list.h"

#include "platform/device_access.h"
#include "platform/port_names.h"
#include "platform/serial_device.h"

namespace platform {

namespace {

constexpr std::uint32_t kHighestPort = 255;

}  // namespace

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
    const Result<SerialHandle> opened = OpenSerialPort(name);
    switch (opened.error.code) {
      case ErrorCode::kNone:
        port.state = PortState::kFree;
        break;
      case ErrorCode::kBusy:
        port.state = PortState::kBusy;
        port.reason = opened.error.text;
        break;
      case ErrorCode::kAccessDenied: {
        port.state = PortState::kNoPermission;
        const std::string why = ExplainAccessProblem(*device);
        port.reason = why.empty() ? opened.error.text : opened.error.text + ". " + why;
        break;
      }
      default:
        // No device behind the name, or none that is a serial port.
        continue;
    }
    port.usb = DescribeUsbDevice(*device);
    ports.push_back(std::move(port));
  }
  return ports;
}

}  // namespace platform
