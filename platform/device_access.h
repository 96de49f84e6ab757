#pragma once
// Why a device cannot be opened for lack of permission: who owns it, whether
// this user is in its group, and what to do about it. For the window's
// port-state tooltip and for the command-line tool's port list, so both say
// the same thing.

#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// What the owner, group and mode of a device node say about this process
// reading and writing it (access control lists are not looked at).
struct DeviceAccess {
  std::string device;           // the node looked at, e.g. "/dev/ttyUSB0"
  std::string mode;             // its type and permissions, e.g. "crw-rw----"
  std::string owner;            // the user that owns it, by name, else its number
  std::string group;            // the group that owns it, by name, else its number
  std::string user;             // the user this program runs as, by name, else its number
  bool allowed = false;         // this process may read and write it
  bool userIsOwner = false;     // this user owns it: the owner bits alone decide
  bool groupMayUse = false;     // the mode gives the group reading and writing
  bool processInGroup = false;  // this process has the group now
  bool accountInGroup = false;  // the user is a member in the group database
};

// Looks at the node `device` leads to (links followed). kNoDevice when it is
// not there.
Result<DeviceAccess> InspectDeviceAccess(const std::string& device);

// "" when `access.allowed`; else why the user may not open the device and
// the fix, e.g. "/dev/ttyUSB0 belongs to group dialout, and user ann is not
// in it. Fix: sudo usermod -aG dialout $USER, then log in again."
std::string ExplainDeviceAccess(const DeviceAccess& access);

// InspectDeviceAccess then ExplainDeviceAccess; "" when the device may be
// opened as far as its permissions go, or cannot be looked at.
std::string ExplainAccessProblem(const std::string& device);

// The other programs that have `device` open, each as "name (process 1234)",
// as far as the system lets this user see (on Linux, the processes whose
// open files it may look at); at most kMostHoldersNamed, none when the
// system tells nothing (Windows).
inline constexpr std::size_t kMostHoldersNamed = 4;
std::vector<std::string> ProgramsHolding(const std::string& device);

}  // namespace platform
