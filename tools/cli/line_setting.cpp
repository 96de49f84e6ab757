#include "tools/cli/line_setting.h"

#include <optional>

#include "frames/code_tables.h"
#include "frames/frame_layout.h"
#include "tools/cli/whole_number.h"

namespace cli {

std::string SettingText(const LineSetting& setting) {
  return std::to_string(setting.baud) + " Bd, parity " +
         std::string(platform::ParityName(setting.parity));
}

Json SettingJson(const LineSetting& setting) {
  return Json{{"baud", setting.baud}, {"parity", platform::ParityName(setting.parity)}};
}

std::optional<LineSetting> ModuleLineOf(const Payload& payload) {
  constexpr std::size_t kBaudAt = frame::kOffsetMcuBaudRate - frame::kOffsetPayload;
  constexpr std::size_t kParityAt = frame::kOffsetMcuParity - frame::kOffsetPayload;
  const auto rate = codes::kMcuBaudRate.FindCode(payload[kBaudAt]);
  const auto parityRow = codes::kMcuParity.FindCode(payload[kParityAt]);
  if (!rate || !parityRow) return std::nullopt;
  const std::optional<Parity> parity = platform::ParityNamed(parityRow->value);
  if (!parity) return std::nullopt;
  // The rate table's values are the rates themselves ("57600").
  const std::optional<std::uint32_t> baud = WholeNumber(rate->value);
  if (!baud) return std::nullopt;
  return LineSetting{static_cast<std::int32_t>(*baud), *parity};
}

}  // namespace cli
