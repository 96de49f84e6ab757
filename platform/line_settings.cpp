/*
 * Converts parity between enum, name and integer code through one table indexed by code; the enum,
 * the table and the codes must keep one order.
 */
#include "platform/line_settings.h"

#include <array>
#include <string>

namespace platform {

namespace {

// By ParityCode.
constexpr std::array<std::string_view, 3> kParityNames = {"none", "odd", "even"};

}  // namespace

std::string_view ParityName(Parity parity) {
  // at() throws std::out_of_range for a Parity outside the three enumerators.
  return kParityNames.at(static_cast<std::size_t>(ParityCode(parity)));
}

std::optional<Parity> ParityNamed(std::string_view name) {
  for (std::size_t i = 0; i < kParityNames.size(); ++i) {
    // The match is exact and case-sensitive; "odd" sits at index 1, giving kOdd.
    if (kParityNames[i] == name) return static_cast<Parity>(i);
  }
  return std::nullopt;
}

Result<Parity> ParityOfCode(std::int32_t code) {
  if (code < 0 || code >= static_cast<std::int32_t>(kParityNames.size())) {
    return {Parity::kNone,
            MakeError(ErrorCode::kSettingRefused, "",
                      "parity " + std::to_string(code) + " is not supported (0 none, 1 odd, 2 even)")};
  }
  return {static_cast<Parity>(code), {}};
}

}  // namespace platform
