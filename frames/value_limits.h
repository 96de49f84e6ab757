#pragma once
// The values the window keeps in its number edits: what it replaces, and
// with what. The command-line tool refuses exactly what the window would
// replace, so a record it writes reads back the same in the window.

#include <cstdint>

namespace frames {

// Frequencies in MHz: above 990, and from 100 up to below 140, are
// replaced by 433 (just below the form's 434 MHz).
inline constexpr double kFrequencyMaxMhz = 990.0;
inline constexpr double kFrequencyGapFromMhz = 100.0;
inline constexpr double kFrequencyGapToMhz = 140.0;
inline constexpr double kFrequencyFallbackMhz = 433.0;

constexpr bool FrequencyKept(double mhz) {
  return !(mhz > kFrequencyMaxMhz || (mhz >= kFrequencyGapFromMhz && mhz < kFrequencyGapToMhz));
}

inline constexpr std::uint32_t kNodeIdMax = 65535;
inline constexpr std::uint32_t kNetIdMax = 255;

}  // namespace frames
