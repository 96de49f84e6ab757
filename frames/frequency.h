#pragma once
// The two conversions between MHz and the 24-bit frequency code of the
// payload. Stateless; safe on any thread.

#include <cstdint>

// MHz -> frequency code; the payload carries bits 0 to 23 of the result.
// Truncates toward zero (negative values too). NaN, infinities and values
// whose code needs 2^31 steps or more (|mhz| >= about 131071.3) give
// INT32_MIN (0x80000000), i.e. the code bytes 00 00 00.
std::int32_t MhzToFreqCode(double mhz);

// 24-bit frequency code -> MHz, truncated to whole hundredths. Wider codes
// follow the same steps (up to about 262144 MHz).
double FreqCodeToMhz(std::uint32_t code);
