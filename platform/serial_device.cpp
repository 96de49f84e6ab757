// Opening by port name or by path: the same for every OS backend, which
// supplies where a port leads and the exclusive open itself.

#include <optional>

#include "platform/port_names.h"
#include "platform/backend.h"

namespace platform {

Result<SerialHandle> OpenSerialPort(const std::string& portName) {
  const std::optional<std::uint32_t> number = ParsePortName(portName);
  if (!number) {
    return {{}, MakeError(ErrorCode::kUnknownPort, portName, "not a port name")};
  }
  const std::optional<PortTarget> target = PortOpenTarget(*number);
  if (!target) {
    return {
        {},
        MakeError(ErrorCode::kUnknownPort, ShortPortName(*number), "no device is known for this port")};
  }
  return OpenExclusively(target->path, target->label);
}

Result<SerialHandle> OpenSerialDevice(const std::string& path) {
  if (path.empty()) return {{}, MakeError(ErrorCode::kInvalidArgument, "", "no device path")};
  return OpenExclusively(path, path);
}

}  // namespace platform
