#pragma once
// Every serial port there is, with what the system knows of its hardware and
// whether this program could open it now. For the command-line tool's port
// list.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

// What the system's device database knows of the USB device behind a serial
// device; every text is "" where it knows nothing (not USB, no database).
struct UsbDescription {
  std::string byIdLink;      // "/dev/serial/by-id/usb-..." leading to the device
  std::string vendorId;      // "0403"
  std::string productId;     // "6001"
  std::string manufacturer;  // the device's own name, else the hardware database's
  std::string product;       // likewise
  std::string serial;
};

// Looks up the device node `device` (links followed).
UsbDescription DescribeUsbDevice(const std::string& device);

enum class PortState {
  kFree,          // it opens now
  kBusy,          // another program (or this one) holds it
  kNoPermission,  // this user may not open it
};

struct PortListing {
  std::uint32_t number = 0;
  std::string name;    // "COM33"
  std::string device;  // "/dev/ttyUSB0"
  UsbDescription usb;
  bool published = false;  // an emulated module's port (IsPublishedPort)
  PortState state = PortState::kFree;
  // For kBusy and kNoPermission: the system's words, and for a permission
  // failure who owns the device and the fix.
  std::string reason;
};

// How a port that leads to `device` stands, judged from what opening it
// said: kFree when it opened; kBusy or kNoPermission with the reason (the
// system's words, and for a permission failure who owns the device and the
// fix); nullopt when there is no serial port behind it to speak of.
struct PortStanding {
  PortState state = PortState::kFree;
  std::string reason;
};
std::optional<PortStanding> StandingOf(const Error& opened, const std::string& device);

// The ports COM1 to COM255 that lead to a serial device that exists, in
// number order. Each is opened for a moment, as the window's probe does, to
// learn its state; a device that opens but is no serial port is left out.
std::vector<PortListing> ListPorts();

}  // namespace platform
