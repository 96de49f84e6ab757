#pragma once
// The line settings as termios (POSIX backend; used by the backend and its
// tests). A pure function, so it can be checked without a device: a
// pseudo-terminal would ignore the baud rate and clear the parity anyway.

#include <termios.h>

#include <cstdint>
#include <optional>

#include "platform/error.h"

namespace platform {

// The termios speed constant for exactly `baud`, nullopt when termios has none.
std::optional<speed_t> SpeedOf(std::int32_t baud);

// The rate of a termios speed constant, nullopt for B0 and unknown ones.
std::optional<std::int32_t> BaudOf(speed_t speed);

// Raw 8-bit line: `baud`, parity none/odd/even (parity checked on input),
// 1 stop bit, no hardware or software flow control, receiver on, modem
// status ignored. kSettingRefused for a baud rate termios cannot express or
// an unknown parity code.
Result<termios> MakeLineTermios(std::int32_t baud, std::int32_t parity);

}  // namespace platform
