// Where port names lead on Linux: a COM<n> link in the per-user port
// directory, then the fixed table; and what sysfs says about a device.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/linux/port_directory.h"
#include "platform/linux/port_names.h"
#include "platform/port_names.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Process-wide settings shared by PortDirectory, SetPortDirectory, SetFixedTableEnabled and
// TableDevice; every access takes `lock`, so a test may change them while other threads resolve
// names.
struct DirectoryOverride {
  std::mutex lock;
  std::string directory;  // "" = the default
  bool fixedTable = true;
};

// A function-local static, built on first use with thread-safe initialisation.
DirectoryOverride& Override() {
  static DirectoryOverride instance;
  return instance;
}

bool FixedTableEnabled() {
  DirectoryOverride& o = Override();
  std::lock_guard guard(o.lock);
  return o.fixedTable;
}

// Example: n = 34 gives index 33, family 33 / 32 = 1 ("/dev/ttyUSB") and unit 33 % 32 = 1, so
// "/dev/ttyUSB1"; n = 0 or n above 5 * 32 = 160 gives nullopt, as does a disabled table.
std::optional<std::string> TableDevice(std::uint32_t n) {
  if (n < 1 || n > kTableFamilies.size() * kTableFamilySize || !FixedTableEnabled()) return std::nullopt;
  const std::uint32_t index = n - 1;
  return std::string(kTableFamilies[index / kTableFamilySize]) + std::to_string(index % kTableFamilySize);
}

}  // namespace

std::string PortDirectory() {
  {
    DirectoryOverride& o = Override();
    std::lock_guard guard(o.lock);
    if (!o.directory.empty()) return o.directory;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Only an absolute XDG_RUNTIME_DIR is used; an empty or relative value falls back to the
  // uid-named directory under /tmp.
  if (runtime != nullptr && *runtime == '/') return std::string(runtime) + "/vesk7t/ports";
  return "/tmp/vesk7t-" + std::to_string(::getuid()) + "/ports";
}

void SetPortDirectory(const std::string& directory) {
  DirectoryOverride& o = Override();
  std::lock_guard guard(o.lock);
  o.directory = directory;
}

void SetFixedTableEnabled(bool enabled) {
  DirectoryOverride& o = Override();
  std::lock_guard guard(o.lock);
  o.fixedTable = enabled;
}

std::optional<std::string> DeviceOfBareName(const std::string& name) {
  // No slash, "." or "..", so the result is always a direct entry of /dev.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    return std::nullopt;
  }
  return "/dev/" + name;
}

std::optional<std::string> ResolvePortName(const std::string& name) {
  const std::optional<std::uint32_t> n = ParsePortName(name);
  if (!n) return std::nullopt;
  const std::string path = PortDirectory();
  Result<UniqueFd> directory = OpenPortDirectory(path, false);
  if (directory.ok()) {
    // An emulator's link is good only while the emulator lives: its
    // pseudo-terminal's number may belong to another program by now.
    if (PublisherOf(directory.value.Get(), *n) == Publisher::kGone) return std::nullopt;
    if (std::optional<std::string> linked = ReadPortLink(directory.value.Get(), path, *n)) {
      return linked;
    }
  }
  return TableDevice(*n);
}

// A link a user made (kNone) does not count: only a living emulator with a readable entry.
bool IsPublishedPort(std::uint32_t n) {
  const std::string path = PortDirectory();
  Result<UniqueFd> directory = OpenPortDirectory(path, false);
  return directory.ok() && PublisherOf(directory.value.Get(), n) == Publisher::kAlive &&
         ReadPortLink(directory.value.Get(), path, n).has_value();
}

std::string PortNamesLookedUpIn() { return "the port directory " + PortDirectory(); }

std::string PortDirectoryProblem() {
  const std::string path = PortDirectory();
  Result<UniqueFd> directory = OpenPortDirectory(path, false);
  // A missing directory is not a problem; any other failure, such as an untrusted owner, is
  // reported.
  if (directory.ok() || directory.error.code == ErrorCode::kNoDevice) return "";
  return directory.error.text + "; its links are ignored";
}

std::string UsbProductName(const std::string& device, const std::string& sysRoot) {
  std::error_code ec;
  // canonical follows links, so a COM link to /dev/ttyUSB0 yields "ttyUSB0"; a path that does not
  // resolve keeps its own file name.
  const fs::path node = fs::canonical(device, ec);
  const std::string name = (ec ? fs::path(device) : node).filename().string();
  if (name.empty()) return "";
  fs::path here = fs::canonical(fs::path(sysRoot) / "class" / "tty" / name / "device", ec);
  if (ec) return "";
  // The tty's device is the USB interface (ttyACM) or a port below it
  // (ttyUSB); the product name sits on the USB device above them.
  constexpr int kLevels = 3;
  // Tries the device directory and up to two parents, stopping at the root; the first readable
  // product line wins, trailing spaces and carriage returns trimmed.
  for (int level = 0; level < kLevels && here.has_relative_path(); ++level) {
    std::ifstream product(here / "product");
    std::string text;
    if (product && std::getline(product, text)) {
      while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
      return text;
    }
    here = here.parent_path();
  }
  return "";
}

// True also when an emulator's lock is no longer held, since resolution then fails.
bool PortVanished(std::uint32_t n) { return !ResolvePortName(PortName(n)).has_value(); }

std::string DescribePort(std::uint32_t n) {
  const std::optional<std::string> device = ResolvePortName(PortName(n));
  if (!device) return "";
  const std::string product = UsbProductName(*device);
  // For example "/dev/ttyUSB0 (USB Serial)"; the bare device when sysfs names no product.
  return product.empty() ? *device : *device + " (" + product + ")";
}

}  // namespace platform
