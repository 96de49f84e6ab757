// Where port names lead on Linux: the per-user port directory, then the
// fixed table; and what sysfs says about a device.

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>

#include "platform/port_names.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct DirectoryOverride {
  std::mutex lock;
  std::string directory;  // "" = the default
  bool fixedTable = true;
};

DirectoryOverride& Override() {
  static DirectoryOverride instance;
  return instance;
}

// Links in a directory that someone else can change could send us to any
// device: only trust one that is ours and writable by us alone.
bool OwnedByUserAlone(const fs::path& directory) {
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> LinkedDevice(std::uint32_t n) {
  const fs::path directory = PortDirectory();
  if (!OwnedByUserAlone(directory) || !OwnedByUserAlone(directory.parent_path())) {
    return std::nullopt;
  }
  const fs::path link = directory / ("COM" + std::to_string(n));
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(link, ec);
  if (ec || !fs::exists(status)) return std::nullopt;
  if (!fs::is_symlink(status)) return link.string();
  const fs::path target = fs::canonical(link, ec);
  if (!ec) return target.string();
  // A dangling link still wins: the pinned device is missing, and the port
  // must not quietly lead to another one instead.
  const fs::path pointed = fs::read_symlink(link, ec);
  if (ec) return link.string();
  return (pointed.is_absolute() ? pointed : (directory / pointed).lexically_normal()).string();
}

bool FixedTableEnabled() {
  DirectoryOverride& o = Override();
  std::lock_guard guard(o.lock);
  return o.fixedTable;
}

std::optional<std::string> TableDevice(std::uint32_t n) {
  static constexpr std::array<std::string_view, 5> kFamilies = {
      "/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyAMA", "/dev/rfcomm"};
  constexpr std::uint32_t kPerFamily = 32;
  if (n < 1 || n > kFamilies.size() * kPerFamily || !FixedTableEnabled()) return std::nullopt;
  const std::uint32_t index = n - 1;
  return std::string(kFamilies[index / kPerFamily]) + std::to_string(index % kPerFamily);
}

}  // namespace

std::string PortDirectory() {
  {
    DirectoryOverride& o = Override();
    std::lock_guard guard(o.lock);
    if (!o.directory.empty()) return o.directory;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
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

std::optional<std::string> ResolvePortName(const std::string& name) {
  const std::optional<std::uint32_t> n = ParsePortName(name);
  if (!n) return std::nullopt;
  if (std::optional<std::string> linked = LinkedDevice(*n)) return linked;
  return TableDevice(*n);
}

std::string UsbProductName(const std::string& device, const std::string& sysRoot) {
  std::error_code ec;
  const fs::path node = fs::canonical(device, ec);
  const std::string name = (ec ? fs::path(device) : node).filename().string();
  if (name.empty()) return "";
  fs::path here = fs::canonical(fs::path(sysRoot) / "class" / "tty" / name / "device", ec);
  if (ec) return "";
  // The tty's device is the USB interface (ttyACM) or a port below it
  // (ttyUSB); the product name sits on the USB device above them.
  constexpr int kLevels = 3;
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

std::string DescribePort(std::uint32_t n) {
  const std::optional<std::string> device = ResolvePortName(PortName(n));
  if (!device) return "";
  const std::string product = UsbProductName(*device);
  return product.empty() ? *device : *device + " (" + product + ")";
}

}  // namespace platform
