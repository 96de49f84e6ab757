#include "tools/cli/line_search.h"

#include <unistd.h>

#include <iostream>
#include <optional>

#include "frames/code_tables.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/module_link.h"

namespace cli {

namespace {

// One Read All at `setting`; nullopt when nothing or nothing sound came back
// in time (on a real line, bytes at the wrong speed arrive as garbage).
std::optional<Payload> TryReadAll(ModuleLink& link, const LineSetting& setting,
                                  std::chrono::milliseconds margin) {
  if (link.SetParams(setting.baud, setting.parity) == 0) {
    throw Failure(ExitStatus::kPortFailed, link.Name() + ": cannot set " + std::to_string(setting.baud) +
                                               " Bd, parity " + ParityName(setting.parity) + ": " +
                                               link.LastErrorText());
  }
  link.SetTimeout(AnswerTime(setting, margin));
  try {
    return link.Exchange(ReadRequest()).payload;
  } catch (const Failure& failure) {
    if (failure.Status() == ExitStatus::kNoAnswer || failure.Status() == ExitStatus::kBadAnswer) {
      return std::nullopt;
    }
    throw;
  }
}

}  // namespace

// A hit is asked once more before it counts, so that a late answer to the
// try before is never taken for an answer at this setting.
std::vector<Found> SearchLine(ModuleLink& link, bool all, std::chrono::milliseconds margin) {
  const bool progress = ::isatty(STDERR_FILENO) == 1;
  std::vector<Found> found;
  for (const LineSetting& setting : SearchOrder()) {
    if (progress) {
      std::cerr << "trying " << setting.baud << " Bd, parity " << ParityName(setting.parity) << "...";
    }
    std::optional<Payload> payload = TryReadAll(link, setting, margin);
    if (payload) payload = TryReadAll(link, setting, margin);
    if (progress) std::cerr << (payload ? " answers\n" : " no answer\n");
    if (!payload) continue;
    found.push_back({setting, *payload});
    if (!all) break;
  }
  return found;
}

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
