// Where port names lead on Windows: COM<n> is the system's own COM<n>, so a
// name leads to the device the system maps it to, and only the description
// is looked up.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_list.h"
#include "platform/port_names.h"
#include "platform/win32/handles.h"
#include "platform/win32/serial_comm_map.h"

// After windows.h: the class GUIDs are defined here, not only declared.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

namespace platform {
namespace {

// A string value of an open registry key; "" when it has none.
std::string StringValue(HKEY key, const char* name) {
  char value[256] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return std::string(value);
}

// The friendly name the device manager shows for the port, e.g.
// "USB-SERIAL CH340 (COM5)"; "" when no present port device is COM<n>.
std::string FriendlyName(const std::string& shortName) {
  HDEVINFO devices = ::SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return {};
  std::string found;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD i = 0; found.empty() && ::SetupDiEnumDeviceInfo(devices, i, &device) != 0; ++i) {
    HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    const bool isThisPort = StringValue(key, "PortName") == shortName;
    ::RegCloseKey(key);
    if (!isThisPort) continue;
    char name[256] = {};
    if (::SetupDiGetDeviceRegistryPropertyA(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                            reinterpret_cast<BYTE*>(name), sizeof name - 1,
                                            nullptr) != 0) {
      found = name;
    }
  }
  ::SetupDiDestroyDeviceInfoList(devices);
  return found;
}

// The kernel device behind COM<n> from the serial device map, e.g.
// "\Device\Serial0"; "" when the map has no such port.
std::string MappedDevice(const std::string& shortName) {
  for (const MappedPort& mapped : SerialCommMap().value_or(std::vector<MappedPort>{})) {
    if (mapped.port == shortName) return mapped.device;
  }
  return {};
}

}  // namespace

std::optional<std::vector<MappedPort>> SerialCommMap() {
  HKEY map = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &map) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<MappedPort> ports;
  for (DWORD i = 0;; ++i) {
    char device[256] = {};
    char port[64] = {};
    DWORD deviceSize = sizeof device - 1;
    DWORD portSize = sizeof port - 1;
    DWORD type = 0;
    const LONG got = ::RegEnumValueA(map, i, device, &deviceSize, nullptr, &type,
                                     reinterpret_cast<BYTE*>(port), &portSize);
    // An entry too long for a port name is none of ours; the next may be.
    // Any other failure ends the look, as the end of the list does.
    if (got == ERROR_MORE_DATA) continue;
    if (got != ERROR_SUCCESS) break;
    if (type == REG_SZ) ports.push_back({device, port});
  }
  ::RegCloseKey(map);
  std::sort(ports.begin(), ports.end());
  return ports;
}

bool PortVanished(std::uint32_t n) {
  // Neither the system's name table nor its device map, which holds every
  // present port, knows COM<n> any more.
  const std::string shortName = "COM" + std::to_string(n);
  char target[512] = {};
  if (::QueryDosDeviceA(shortName.c_str(), target, sizeof target) != 0) return false;
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return MappedDevice(shortName).empty();
}

// Windows has no port directory: there is nothing to distrust.
bool IsPublishedPort(std::uint32_t) { return false; }

std::string PortNamesLookedUpIn() { return "the system's table of COM ports"; }

std::string PortDirectoryProblem() { return {}; }

std::optional<std::string> DeviceOfBareName(const std::string&) { return std::nullopt; }

std::optional<std::string> ResolvePortName(const std::string& name) {
  const std::optional<std::uint32_t> number = ParsePortName(name);
  if (!number) return std::nullopt;
  // The kernel device the system maps COM<n> to, e.g. "\Device\Serial0";
  // where it keeps no such map (Wine), the port is its own device name.
  char target[512] = {};
  const std::string shortName = "COM" + std::to_string(*number);
  if (::QueryDosDeviceA(shortName.c_str(), target, sizeof target) != 0) return std::string(target);
  return R"(\\.\)" + shortName;
}

// The device database's USB details are not looked up here; the port's
// description (DescribePort) carries what the device manager shows.
UsbDescription DescribeUsbDevice(const std::string&) { return {}; }

std::string DescribePort(std::uint32_t n) {
  const std::string shortName = "COM" + std::to_string(n);
  std::string name = FriendlyName(shortName);
  return name.empty() ? MappedDevice(shortName) : name;
}

}  // namespace platform
