/*
 * Converts the tool's LineSetting to the shared search's SearchSetting, to its text and to its
 * JSON, and reads back the PC-side setting a module's record names; parity crosses between the two
 * sides by name, through platform::ParityName and ParityNamed.
 */
#include "tools/cli/line_setting.h"

#include <optional>

#include "frames/code_tables.h"
#include "frames/fields.h"

namespace cli {

frames::SearchSetting SearchSettingOf(const LineSetting& setting) {
  return {setting.baud, platform::ParityName(setting.parity)};
}

std::string SettingText(const LineSetting& setting) { return frames::SettingText(SearchSettingOf(setting)); }

Json SettingJson(const LineSetting& setting) {
  return Json{{"baud", setting.baud}, {"parity", platform::ParityName(setting.parity)}};
}

std::optional<LineSetting> ModuleLineOf(const Payload& payload) {
  const std::optional<frames::SearchSetting> setting = frames::ModuleSettingOf(payload);
  if (!setting) return std::nullopt;
  // The module's parity code stands for the PC side's parity of the same name.
  const std::optional<Parity> parity = platform::ParityNamed(setting->parity);
  // Either step can fail: codes naming no setting, or a parity name with no PC-side value, give
  // nullopt rather than a partial setting.
  if (!parity) return std::nullopt;
  return LineSetting{setting->baud, *parity};
}

}  // namespace cli
