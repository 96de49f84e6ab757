#pragma once
// The search for a module's line settings, shared by detect and every
// command's --detect: the settings, their order, the wait at each and when an
// answer counts are frames/line_search.h's, which the web page runs too.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "frames/code_tables.h"
#include "frames/frames.h"
#include "frames/line_search.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/line_setting.h"
#include "tools/cli/link_failures.h"

namespace cli {

// What each try waits beyond the line time, unless told otherwise.
inline constexpr std::chrono::milliseconds kDefaultSearchMargin{frames::kDefaultSearchMarginMs};
// The most a user may add.
inline constexpr std::chrono::milliseconds kLongestSearchMargin{60'000};

// Every setting to try, in frames::SearchOrder's order (the web page's too).
std::array<LineSetting, frames::kSearchSettingCount> SearchOrder();

// How long a Read All and its answer take on the line at `setting` (both
// legs, 11 bits a byte with parity, 10 without), plus `margin`; as long as
// a write and its echo, frames of the same length.
std::chrono::milliseconds AnswerTime(const LineSetting& setting, std::chrono::milliseconds margin);

struct Found {
  LineSetting setting;
  Payload payload;  // the record the module answered with there
};

// The settings at which the module on `link` answers a Read All, in search
// order: the first only, or with `all` every one. Leaves the link set to the
// last setting tried, its timeout as it was. Progress goes to stderr when it
// is a terminal, a line per try ("COM5: 57600 Bd, parity none: answers").
std::vector<Found> SearchLine(ModuleLink& link, bool all, std::chrono::milliseconds margin);

// The first setting at which the module on `link` answers, said on stderr
// ("vesk7t-cli: COM5: the module answers at 57600 Bd, parity none"); the
// link is left set there, its timeout as it was. Failure(kNotFound) when
// none answers.
Found DetectLine(ModuleLink& link, std::chrono::milliseconds margin);

// Failure(kNotFound): "<port>: no module answers at any of the 24 settings".
Failure NothingAnswers(const std::string& port);

}  // namespace cli
