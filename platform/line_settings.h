#pragma once
// The settings the PC side of a line is given: a baud rate and a parity.
// Always 8 data bits, 1 stop bit, no flow control, DTR and RTS off.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

enum class Parity { kNone, kOdd, kEven };

struct LineSetting {
  std::int32_t baud = 9600;
  Parity parity = Parity::kNone;
  bool operator==(const LineSetting&) const = default;
};

// "none", "odd", "even".
std::string_view ParityName(Parity parity);

// The parity named exactly so ("none", "odd", "even"); nullopt otherwise.
std::optional<Parity> ParityNamed(std::string_view name);

// The baud rates the PC side can be set to on this system, lowest first;
// empty when it takes any positive rate (Windows). The OS backend's.
std::vector<std::int32_t> UsableBaudRates();

// The serial transport's fixed interface (CXSerial) takes parity as an
// integer: 0 none, 1 odd, 2 even, the codes Windows uses. These convert at
// that interface only; kSettingRefused ("parity 3 is not supported (0 none,
// 1 odd, 2 even)") for any other code.
constexpr std::int32_t ParityCode(Parity parity) { return static_cast<std::int32_t>(parity); }
Result<Parity> ParityOfCode(std::int32_t code);

}  // namespace platform
