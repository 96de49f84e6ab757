#include "tools/cli/line_setting.h"

#include <optional>

#include "frames/code_tables.h"
#include "frames/fields.h"

namespace cli {

std::string ParityName(std::int32_t parity) {
  const auto row = codes::kMcuParity.FindCode(static_cast<std::uint8_t>(parity));
  return row ? std::string(row->value) : std::to_string(parity);
}

std::string SettingText(const LineSetting& setting) {
  return std::to_string(setting.baud) + " Bd, parity " + ParityName(setting.parity);
}

Json SettingJson(const LineSetting& setting) {
  return Json{{"baud", setting.baud}, {"parity", ParityName(setting.parity)}};
}

std::optional<LineSetting> ModuleLineOf(const Payload& payload) {
  const std::optional<std::uint32_t> baud =
      frame::BitRateOf(payload[frame::PayloadIndex(frame::kOffsetMcuBaudRate)]);
  const std::uint8_t parity = payload[frame::PayloadIndex(frame::kOffsetMcuParity)];
  if (!baud || !codes::kMcuParity.FindCode(parity)) return std::nullopt;
  return LineSetting{static_cast<std::int32_t>(*baud), parity};
}

}  // namespace cli
