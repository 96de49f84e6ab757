#pragma once
// The search for the line setting a module answers at, as vesk7t-cli detect
// and the web page both run it: the 24 PC-side settings in the order a module
// is most likely set (9600 and the fast rates first, parity none before even
// before odd), how long a Read All and its answer take on the line at each,
// and when an answer at a setting counts.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frames/code_tables.h"
#include "frames/frames.h"

namespace frames {

// A PC-side setting by the names the module's parity table gives ("none",
// "even", "odd"), which are also the names the PC side's parities go by.
struct SearchSetting {
  std::int32_t baud = 0;
  std::string_view parity;
  bool operator==(const SearchSetting&) const = default;
};

// The module's baud rates, the likeliest first.
inline constexpr auto kSearchRates =
    std::to_array<std::int32_t>({9600, 115200, 57600, 38400, 19200, 4800, 2400, 1200});
static_assert(kSearchRates.size() == kMcuBaudRate.Rows().size(), "every rate of the module's table");
inline constexpr std::array<std::string_view, 3> kSearchParities = {"none", "even", "odd"};
static_assert(kSearchParities.size() == kMcuParity.Rows().size(), "every parity of the module's table");

// What each try waits beyond the line time, unless told otherwise.
inline constexpr std::int64_t kDefaultSearchMarginMs = 50;

inline constexpr std::size_t kSearchSettingCount = kSearchRates.size() * kSearchParities.size();

// Every setting to try, in order: each parity through every rate.
std::array<SearchSetting, kSearchSettingCount> SearchOrder();

// How long a Read All and its answer take on the line at `setting`, both
// legs, 11 bits a byte with parity, 10 without; whole milliseconds, rounded up.
std::int64_t ReadAllLineMs(const SearchSetting& setting);

// The setting the module's own UART runs at with this record (McuBaudRate,
// McuParity); nullopt when either code names none.
std::optional<SearchSetting> ModuleSettingOf(PayloadView payload);

// Whether a record that answered a Read All at `tried` counts at once. A late
// answer to an earlier try (the module slower than the wait allows) could be
// taken for one at this setting; such an answer names the setting the module
// really runs at, another one. So a record that names some other setting, or
// none, counts only once a second Read All at `tried` is answered too.
bool AnswerCountsAtOnce(PayloadView payload, const SearchSetting& tried);

// "57600 Bd, parity none".
std::string SettingText(const SearchSetting& setting);

}  // namespace frames
