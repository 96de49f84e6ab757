// Windows has no owner, group and mode bits on a COM port: a port that will
// not open is held by another program, which the open's own error says.

#include "platform/device_access.h"

namespace platform {

Result<DeviceAccess> InspectDeviceAccess(const std::string& device) {
  return {{}, MakeError(ErrorCode::kOther, device, "no permission bits to look at on Windows")};
}

std::vector<std::string> ProgramsHolding(const std::string&) { return {}; }

}  // namespace platform
