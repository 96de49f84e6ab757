#pragma once
// One setting of a line's baud rate and parity, as the PC side is set and as
// a module's record names its own UART ("57600 Bd, parity none").

#include <cstdint>
#include <optional>
#include <string>

#include "frames/frames.h"
#include "protocol/line_setting.h"
#include "tools/cli/parameters.h"

namespace cli {

using protocol::LineSetting;

// "none", "odd", "even".
std::string ParityName(std::int32_t parity);

// "57600 Bd, parity none".
std::string SettingText(const LineSetting& setting);

// {"baud": 57600, "parity": "none"}.
Json SettingJson(const LineSetting& setting);

// The setting the module's own UART runs at with this record (McuBaudRate,
// McuParity); nullopt when either code names none.
std::optional<LineSetting> ModuleLineOf(const Payload& payload);

}  // namespace cli
