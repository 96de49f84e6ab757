#pragma once
// The line settings a port can be given: a baud rate and one of these parity
// codes (the values Windows uses for them). Always 8 data bits, 1 stop bit,
// no flow control, DTR and RTS off.

#include <cstdint>

namespace platform {

inline constexpr std::int32_t kNoParity = 0;
inline constexpr std::int32_t kOddParity = 1;
inline constexpr std::int32_t kEvenParity = 2;

}  // namespace platform
