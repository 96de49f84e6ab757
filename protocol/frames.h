#pragma once
// Request frames, checksum and the two frequency conversions. Stateless; safe
// on any thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/ModuleSettings.h"

// Both requests are 25 bytes: sync AF AF, four fixed bytes, command, length 14,
// fourteen payload bytes, checksum, CR LF.
inline constexpr std::size_t kRequestLength = 25;
using RequestFrame = std::array<std::uint8_t, kRequestLength>;

// The fixed read request, ending 9D 0D 0A.
const RequestFrame& ReadRequest();

// The write request for `settings` (only read). The caller owns the result.
RequestFrame BuildWriteRequest(const ModuleSettings& settings);

// Sum of `length` bytes modulo 256.
std::uint8_t FrameChecksum(const std::uint8_t* data, std::size_t length);

// MHz -> frequency code; the payload carries bits 0 to 23 of the result.
// Truncates toward zero (negative values too). NaN, infinities and values
// whose code needs 2^31 steps or more (|mhz| >= about 131071.3) give
// INT32_MIN (0x80000000), i.e. the code bytes 00 00 00.
std::int32_t MhzToFreqCode(double mhz);

// 24-bit frequency code -> MHz, truncated to whole hundredths. Wider codes
// follow the same steps (up to about 262144 MHz).
double FreqCodeToMhz(std::uint32_t code);
