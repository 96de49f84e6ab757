#include "tools/cli/line_setting.h"

#include <optional>

#include "frames/code_tables.h"
#include "frames/fields.h"

namespace cli {

std::string SettingText(const LineSetting& setting) {
  return std::to_string(setting.baud) + " Bd, parity " +
         std::string(platform::ParityName(setting.parity));
}

Json SettingJson(const LineSetting& setting) {
  return Json{{"baud", setting.baud}, {"parity", platform::ParityName(setting.parity)}};
}

std::optional<LineSetting> ModuleLineOf(const Payload& payload) {
  const std::optional<std::uint32_t> baud =
      frames::BitRateOf(payload[frames::PayloadIndex(frames::kOffsetMcuBaudRate)]);
  // The module's parity code stands for the PC side's parity of the same name.
  const auto parityRow =
      frames::kMcuParity.FindCode(payload[frames::PayloadIndex(frames::kOffsetMcuParity)]);
  if (!baud || !parityRow) return std::nullopt;
  const std::optional<Parity> parity = platform::ParityNamed(parityRow->value);
  if (!parity) return std::nullopt;
  return LineSetting{static_cast<std::int32_t>(*baud), *parity};
}

}  // namespace cli
