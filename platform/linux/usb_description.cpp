// What udev knows of the USB device behind a tty: ids, names, serial number
// and its /dev/serial/by-id link, with the hardware database's names where
// the device gives none.

#include <libudev.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/port_list.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// One deleter overloaded per libudev type, so that each UdevPtr<T> drops its reference with the
// matching unref call.
struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
  void operator()(udev_hwdb* h) const { udev_hwdb_unref(h); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// Turns libudev's null, for an attribute or name it lacks, into "", so one empty() check covers
// both missing and empty values.
std::string Text(const char* value) { return value != nullptr ? value : ""; }

// The hardware database's entry `key` for this vendor and product.
std::string FromHardwareDatabase(udev* context, const std::string& vendorId,
                                 const std::string& productId, std::string_view key) {
  // Without a vendor id there is nothing to look up.
  if (vendorId.empty()) return "";
  const UdevPtr<udev_hwdb> hwdb(udev_hwdb_new(context));
  if (!hwdb) return "";
  // Example: vendor "abcd" and product "1234" give "usb:vabcdp1234*".
  const std::string modalias = "usb:v" + vendorId + "p" + productId + "*";
  udev_list_entry* entry = udev_hwdb_get_properties_list_entry(hwdb.get(), modalias.c_str(), 0);
  // The property list is searched in order, and the first entry named key wins.
  for (; entry != nullptr; entry = udev_list_entry_get_next(entry)) {
    if (Text(udev_list_entry_get_name(entry)) == key) return Text(udev_list_entry_get_value(entry));
  }
  return "";
}

// The by-id link udev made for the device, or one found in the directory.
std::string ByIdLink(udev_device* tty, const fs::path& node) {
  // The links udev itself recorded for the tty are searched first.
  for (udev_list_entry* link = udev_device_get_devlinks_list_entry(tty); link != nullptr;
       link = udev_list_entry_get_next(link)) {
    const std::string path = Text(udev_list_entry_get_name(link));
    if (path.starts_with("/dev/serial/by-id/")) return path;
  }
  std::error_code ec;
  // Because ec is passed, a missing directory yields an empty loop rather than an exception. An
  // entry that cannot be resolved gives an empty path, which never equals node.
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev/serial/by-id", ec)) {
    std::error_code ignored;
    if (fs::canonical(entry.path(), ignored) == node) return entry.path().string();
  }
  return "";
}

}  // namespace

// Returns whatever was filled before the first failure, and all fields stay empty if the path is
// not a character device.
UsbDescription DescribeUsbDevice(const std::string& device) {
  UsbDescription description;
  std::error_code ec;
  const fs::path node = fs::canonical(device, ec);
  struct stat st {};
  if (ec || ::stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return description;

  const UdevPtr<udev> context(udev_new());
  if (!context) return description;
  // Looks the device up by its character device number, not by its path.
  const UdevPtr<udev_device> tty(udev_device_new_from_devnum(context.get(), 'c', st.st_rdev));
  if (!tty) return description;
  // Set before the USB parent is sought, so a tty that is not USB can still report its by-id link.
  description.byIdLink = ByIdLink(tty.get(), node);
  // Owned by the tty device: not to be unreferenced.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device");
  if (usb == nullptr) return description;
  description.vendorId = Text(udev_device_get_sysattr_value(usb, "idVendor"));
  description.productId = Text(udev_device_get_sysattr_value(usb, "idProduct"));
  description.manufacturer = Text(udev_device_get_sysattr_value(usb, "manufacturer"));
  description.product = Text(udev_device_get_sysattr_value(usb, "product"));
  description.serial = Text(udev_device_get_sysattr_value(usb, "serial"));
  // The hardware database is consulted only for the two names; the ids and the serial come from
  // sysfs alone.
  if (description.manufacturer.empty()) {
    description.manufacturer = FromHardwareDatabase(context.get(), description.vendorId,
                                                    description.productId, "ID_VENDOR_FROM_DATABASE");
  }
  if (description.product.empty()) {
    description.product = FromHardwareDatabase(context.get(), description.vendorId,
                                               description.productId, "ID_MODEL_FROM_DATABASE");
  }
  return description;
}

}  // namespace platform
