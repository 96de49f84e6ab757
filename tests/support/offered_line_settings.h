#pragma once
// The line settings the window offers (its PC baud rates and parities), as
// the rows of a parameterised test named after them: Baud9600EvenParity;
// and the parity codes of CXSerial's interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "platform/line_settings.h"

namespace test_support {

inline constexpr std::int32_t kOfferedBaudRates[] = {1200,  2400,  4800,  9600,
                                                     19200, 38400, 57600, 115200};

struct OfferedParity {
  const char* label;
  platform::Parity value;
};

inline constexpr OfferedParity kOfferedParities[] = {{"NoParity", platform::Parity::kNone},
                                                     {"OddParity", platform::Parity::kOdd},
                                                     {"EvenParity", platform::Parity::kEven}};

// The parity codes CXSerial's fixed interface takes.
inline constexpr std::int32_t kNoParity = platform::ParityCode(platform::Parity::kNone);
inline constexpr std::int32_t kOddParity = platform::ParityCode(platform::Parity::kOdd);
inline constexpr std::int32_t kEvenParity = platform::ParityCode(platform::Parity::kEven);

using OfferedSetting = std::tuple<std::int32_t, OfferedParity>;

inline auto EveryOfferedSetting() {
  return testing::Combine(testing::ValuesIn(kOfferedBaudRates), testing::ValuesIn(kOfferedParities));
}

inline std::string OfferedSettingName(const testing::TestParamInfo<OfferedSetting>& row) {
  return "Baud" + std::to_string(std::get<0>(row.param)) + std::get<1>(row.param).label;
}

// A test of every offered setting on the port fixture `Port`; a program
// instantiates it once with EveryOfferedSetting() and OfferedSettingName.
template <class Port>
class OfferedSettingsOn : public Port, public testing::WithParamInterface<OfferedSetting> {};

}  // namespace test_support
