#pragma once
// What each OS backend supplies to the shared opening code of
// serial_device.cpp. Used inside platform/ only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/serial_device.h"

namespace platform {

// How port n is opened here: the name or path handed to the system, and
// the label that names it in every error text. nullopt when the port leads
// to no device.
struct PortTarget {
  std::string path;
  std::string label;
};
std::optional<PortTarget> PortOpenTarget(std::uint32_t n);

// Opens `path` exclusively, with every check of the backend; `label` names
// the device in every error text.
Result<SerialHandle> OpenExclusively(const std::string& path, const std::string& label);

}  // namespace platform
