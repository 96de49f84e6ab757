#pragma once
// The line settings as termios, for the backends of POSIX systems
// (platform/linux/) and their tests. A pure function, so it can be checked
// without a device: a pseudo-terminal would ignore the baud rate and clear
// the parity anyway.

#include <termios.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/line_settings.h"

namespace platform {

// The termios speed constant for exactly `baud`, nullopt when termios has none.
std::optional<speed_t> SpeedOf(std::int32_t baud);

// The rate of a termios speed constant, nullopt for B0 and unknown ones.
std::optional<std::int32_t> BaudOf(speed_t speed);

// Raw 8-bit line: the setting's baud rate and parity (parity checked on
// input), 1 stop bit, no hardware or software flow control, receiver on,
// modem status ignored. kSettingRefused for a baud rate termios cannot
// express.
Result<termios> MakeLineTermios(const LineSetting& setting);

}  // namespace platform
