/*
 * Lists every setting to try, estimates the line time of a Read All exchange, and reads a record's
 * own UART setting to judge an answer.
 */
#include "frames/line_search.h"

#include "frames/fields.h"
#include "frames/frame_layout.h"

namespace frames {

std::array<SearchSetting, kSearchSettingCount> SearchOrder() {
  std::array<SearchSetting, kSearchSettingCount> order{};
  std::size_t i = 0;
  for (const std::string_view parity : kSearchParities) {
    // Parity is the outer loop, so all eight rates at none are tried before any at even.
    for (const std::int32_t baud : kSearchRates) order[i++] = {baud, parity};
  }
  return order;
}

std::int64_t ReadAllLineMs(const SearchSetting& setting) {
  constexpr std::int64_t kBytes = static_cast<std::int64_t>(kFrameLength + kHeaderLength +
                                                            kPayloadLength + kTrailerLength);
  const std::int64_t bitsPerByte = setting.parity == "none" ? 10 : 11;
  // Integer microseconds, then rounded up to whole milliseconds: with 100 bytes at 9600 Bd and 10
  // bits a byte, 104166 µs gives 105 ms.
  const std::int64_t microseconds = kBytes * bitsPerByte * 1'000'000 / setting.baud;
  return (microseconds + 999) / 1000;
}

std::optional<SearchSetting> ModuleSettingOf(PayloadView payload) {
  const std::optional<std::uint32_t> baud = BitRateOf(payload[PayloadIndex(kOffsetMcuBaudRate)]);
  const std::optional<CodeRow> parity = kMcuParity.FindCode(payload[PayloadIndex(kOffsetMcuParity)]);
  if (!baud || !parity) return std::nullopt;
  return SearchSetting{static_cast<std::int32_t>(*baud), parity->value};
}

bool AnswerCountsAtOnce(PayloadView payload, const SearchSetting& tried) {
  // A record naming no setting yields nullopt, which never equals `tried`.
  return ModuleSettingOf(payload) == tried;
}

std::string SettingText(const SearchSetting& setting) {
  return std::to_string(setting.baud) + " Bd, parity " + std::string(setting.parity);
}

}  // namespace frames
