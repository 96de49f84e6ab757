#include "platform/device_access.h"

namespace platform {

std::string ExplainDeviceAccess(const DeviceAccess& access) {
  if (access.allowed) return {};
  if (access.userIsOwner) {
    return access.device + " (" + access.mode + ") belongs to user " + access.user +
           ", whose own permissions on it exclude reading and writing. Fix: chmod u+rw " +
           access.device + ".";
  }
  const std::string belongs = access.device + " belongs to group " + access.group;
  // Group root is no group to give users: the device wants a group of its own.
  if (access.group == "root" || access.group == "0") {
    return access.device + " (" + access.mode + ", owner " + access.owner + ", group " + access.group +
           ") is for root alone, so user " + access.user +
           " cannot open it. Fix: a udev rule giving it to group dialout (GROUP=\"dialout\", "
           "MODE=\"0660\"), then sudo usermod -aG dialout $USER and log in again; or ask the "
           "administrator.";
  }
  if (!access.groupMayUse) {
    // Joining the group would not help: the mode is what needs changing.
    return access.device + " (" + access.mode + ", owner " + access.owner + ", group " + access.group +
           ") may not be read and written by its group, so user " + access.user +
           " cannot open it. Fix: a udev rule giving group " + access.group +
           " read and write access (MODE=\"0660\"), or ask the administrator.";
  }
  if (!access.accountInGroup) {
    return belongs + ", and user " + access.user + " is not in it. Fix: sudo usermod -aG " +
           access.group + " $USER, then log in again.";
  }
  if (!access.processInGroup) {
    return belongs + "; user " + access.user +
           " is in it, but this session started before that. Fix: log in again.";
  }
  // In the group, and the group may use it: something beyond the mode refuses.
  return belongs + " (" + access.mode + ", owner " + access.owner + "), and user " + access.user +
         " is in it, yet may not read and write it.";
}

std::string ExplainAccessProblem(const std::string& device) {
  const Result<DeviceAccess> access = InspectDeviceAccess(device);
  return access.ok() ? ExplainDeviceAccess(access.value) : std::string();
}

}  // namespace platform
