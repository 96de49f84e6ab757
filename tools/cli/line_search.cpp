#include "tools/cli/line_search.h"

#include "frames/code_tables.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"

namespace cli {

std::array<LineSetting, kSearchRates.size() * kSearchParities.size()> SearchOrder() {
  std::array<LineSetting, kSearchRates.size() * kSearchParities.size()> order{};
  std::size_t i = 0;
  for (const std::int32_t parity : kSearchParities) {
    for (const std::int32_t baud : kSearchRates) order[i++] = {baud, parity};
  }
  return order;
}

std::chrono::milliseconds AnswerTime(const LineSetting& setting, std::chrono::milliseconds margin) {
  constexpr std::int64_t kAnswerBytes =
      frame::kHeaderLength + frame::kPayloadLength + frame::kTrailerLength;
  const std::int64_t bytes = static_cast<std::int64_t>(ReadRequest().size()) + kAnswerBytes;
  const std::int64_t bitsPerByte = setting.parity == 0 ? 10 : 11;
  const std::int64_t lineMicroseconds = bytes * bitsPerByte * 1'000'000 / setting.baud;
  return std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(lineMicroseconds)) +
         margin;
}

std::string ParityName(std::int32_t parity) {
  const auto row = codes::kMcuParity.FindCode(static_cast<std::uint8_t>(parity));
  return row ? std::string(row->value) : std::to_string(parity);
}

}  // namespace cli
