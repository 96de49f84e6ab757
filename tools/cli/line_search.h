#pragma once
// The search for a module's line settings: the 24 PC-side settings in the
// order a module is most likely set (9600 and the fast rates first, parity
// none before even before odd), how long an answer can take at each, and
// the search itself, shared by detect and every command's --detect.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "frames/frames.h"

namespace cli {

struct LineSetting {
  std::int32_t baud;
  std::int32_t parity;  // 0 none, 1 odd, 2 even
};

inline constexpr std::array<std::int32_t, 8> kSearchRates = {9600,  115200, 57600, 38400,
                                                             19200, 4800,   2400,  1200};
inline constexpr std::array<std::int32_t, 3> kSearchParities = {0, 2, 1};  // none, even, odd

// Every setting to try, in order.
std::array<LineSetting, kSearchRates.size() * kSearchParities.size()> SearchOrder();

// How long a Read All and its answer take on the line at `setting` (both
// legs, 11 bits a byte with parity, 10 without), plus `margin`.
std::chrono::milliseconds AnswerTime(const LineSetting& setting, std::chrono::milliseconds margin);

// "none", "odd", "even".
std::string ParityName(std::int32_t parity);

class ModuleLink;

struct Found {
  LineSetting setting;
  Payload payload;
};

// The settings at which the module on `link` answers a Read All, in search
// order: the first only, or with `all` every one. Leaves the link set to the
// last setting tried. Progress goes to stderr when it is a terminal.
std::vector<Found> SearchLine(ModuleLink& link, bool all, std::chrono::milliseconds margin);

}  // namespace cli
