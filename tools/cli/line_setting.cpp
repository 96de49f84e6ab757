#include "tools/cli/line_setting.h"

#include <charconv>

#include "frames/code_tables.h"
#include "frames/frame_layout.h"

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
  LineSetting setting{0, parity->code};
  // The rate table's values are the rates themselves ("57600").
  const std::string_view text = rate->value;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), setting.baud);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return setting;
}

}  // namespace cli
