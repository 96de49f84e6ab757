#include "tools/cli/line_setting.h"

#include <optional>

#include "frames/code_tables.h"
#include "frames/frame_layout.h"
#include "tools/cli/whole_number.h"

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
  constexpr std::size_t kBaudAt = frame::kOffsetMcuBaudRate - frame::kOffsetPayload;
  constexpr std::size_t kParityAt = frame::kOffsetMcuParity - frame::kOffsetPayload;
  const auto rate = codes::kMcuBaudRate.FindCode(payload[kBaudAt]);
  const auto parity = codes::kMcuParity.FindCode(payload[kParityAt]);
  if (!rate || !parity) return std::nullopt;
  // The rate table's values are the rates themselves ("57600").
  const std::optional<std::uint32_t> baud = WholeNumber(rate->value);
  if (!baud) return std::nullopt;
  return LineSetting{static_cast<std::int32_t>(*baud), parity->code};
}

}  // namespace cli
