#pragma once
// The module's side of the frame format: its fourteen parameter bytes and the
// response frame it answers with.

#include <array>
#include <cstdint>

#include "protocol/ModuleSettings.h"
#include "protocol/codes.h"

namespace tools {

// The parameters exactly as the module keeps them: the payload bytes of a
// write request, the frequency as its 24-bit code.
using Payload = std::array<std::uint8_t, frame::kPayloadLength>;

inline constexpr std::size_t kResponseLength = frame::FrameLength(frame::kPayloadLength);
using ResponseFrame = std::array<std::uint8_t, kResponseLength>;

// AF AF, the fixed bytes of the requests, `command`, length 14, `parameters`,
// the checksum of offsets 0 to 21, CR LF.
ResponseFrame BuildResponse(std::uint8_t command, const Payload& parameters);

// The payload a write request built from `settings` carries (the frequency
// through the write conversion, bits 0 to 23 of its code).
Payload PayloadOf(const ModuleSettings& settings);

// The record a PC reads from `parameters`: the frequency through the read
// conversion; Cmd is `command`.
ModuleSettings SettingsOf(const Payload& parameters, std::uint8_t command);

// The 24-bit frequency code held in `parameters`.
std::uint32_t FrequencyCodeOf(const Payload& parameters);

}  // namespace tools
