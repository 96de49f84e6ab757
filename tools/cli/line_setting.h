#pragma once
// A line's baud rate and parity (platform::LineSetting) as the command-line
// tool shows it, and the setting a module's record names for its own UART
// ("57600 Bd, parity none").

#include <cstdint>
#include <optional>
#include <string>

#include "frames/frames.h"
#include "frames/line_search.h"
#include "platform/line_settings.h"
#include "tools/cli/parameters.h"

namespace cli {

using platform::LineSetting;
using platform::Parity;

// The same setting as the shared search names it.
frames::SearchSetting SearchSettingOf(const LineSetting& setting);

// "57600 Bd, parity none".
std::string SettingText(const LineSetting& setting);

// {"baud": 57600, "parity": "none"}.
Json SettingJson(const LineSetting& setting);

// The setting the module's own UART runs at with this record (McuBaudRate,
// McuParity), as the PC side must be set to meet it: the module's parity
// code stands for the PC side's parity of the same name. nullopt when either
// code names none.
std::optional<LineSetting> ModuleLineOf(const Payload& payload);

}  // namespace cli
