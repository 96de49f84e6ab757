#pragma once
// One setting of a line's baud rate and parity: how the PC side of a link is
// set, and what a module's record names for its own UART.

#include <cstdint>

namespace protocol {

struct LineSetting {
  std::int32_t baud = 9600;
  std::int32_t parity = 0;  // 0 none, 1 odd, 2 even: the module's McuParity codes, as CXSerial takes them
  bool operator==(const LineSetting&) const = default;
};

}  // namespace protocol
