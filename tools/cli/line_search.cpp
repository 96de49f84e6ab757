#include "tools/cli/line_search.h"

#include <unistd.h>

#include <optional>

#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/output.h"

namespace cli {

namespace {

// One Read All at `setting`; nullopt when nothing or nothing sound came back
// in time (on a real line, bytes at the wrong speed arrive as garbage).
std::optional<Payload> TryReadAll(ModuleLink& link, const LineSetting& setting,
                                  std::chrono::milliseconds margin) {
  ChangeLine(link, setting);
  link.SetTimeout(AnswerTime(setting, margin));
  const ModuleLink::Exchanged exchanged = link.Exchange(ReadRequest());
  using Outcome = ModuleLink::Outcome;
  if (exchanged.outcome == Outcome::kAnswered) return exchanged.answer.payload;
  if (exchanged.outcome == Outcome::kNoAnswer || exchanged.outcome == Outcome::kBadAnswer) {
    return std::nullopt;
  }
  throw ExchangeFailure(link, exchanged);
}

// A late answer to an earlier try (the module slower than the margin allows)
// could be taken for an answer at this setting. Such an answer names the
// setting the module really runs at, another one, in its record, so only a
// record that names some other setting than this one, or none, needs a
// second Read All here before it counts.
bool Answers(ModuleLink& link, const LineSetting& setting, std::chrono::milliseconds margin,
             std::optional<Payload>& payload) {
  payload = TryReadAll(link, setting, margin);
  if (!payload) return false;
  if (ModuleLineOf(*payload) == setting) return true;
  payload = TryReadAll(link, setting, margin);
  return payload.has_value();
}

}  // namespace

std::vector<Found> SearchLine(ModuleLink& link, bool all, std::chrono::milliseconds margin) {
  const bool progress = ::isatty(STDERR_FILENO) == 1;
  const std::chrono::milliseconds timeout = link.Timeout();
  std::vector<Found> found;
  for (const LineSetting& setting : SearchOrder()) {
    std::optional<Payload> payload;
    const bool answers = Answers(link, setting, margin, payload);
    // A whole line in one write, once the try is over, so that the lines of
    // modules searched side by side do not mix.
    if (progress) {
      SayLine(link.Name() + ": " + SettingText(setting) + (answers ? ": answers" : ": no answer"));
    }
    if (!answers) continue;
    found.push_back({setting, *payload});
    if (!all) break;
  }
  link.SetTimeout(timeout);
  return found;
}

Found DetectLine(ModuleLink& link, std::chrono::milliseconds margin) {
  const std::vector<Found> found = SearchLine(link, false, margin);
  if (found.empty()) throw NothingAnswers(link.Name());
  // One write, so that the lines of modules searched side by side do not mix.
  Say(link.Name() + ": the module answers at " + SettingText(found.front().setting));
  return found.front();
}

Failure NothingAnswers(const std::string& port) {
  return Failure(ExitStatus::kNotFound, port + ": no module answers at any of the " +
                                            std::to_string(SearchOrder().size()) + " settings");
}

std::array<LineSetting, kSearchRates.size() * kSearchParities.size()> SearchOrder() {
  std::array<LineSetting, kSearchRates.size() * kSearchParities.size()> order{};
  std::size_t i = 0;
  for (const Parity parity : kSearchParities) {
    for (const std::int32_t baud : kSearchRates) order[i++] = {baud, parity};
  }
  return order;
}

std::chrono::milliseconds AnswerTime(const LineSetting& setting, std::chrono::milliseconds margin) {
  constexpr std::int64_t kAnswerBytes =
      frames::kHeaderLength + frames::kPayloadLength + frames::kTrailerLength;
  const std::int64_t bytes = static_cast<std::int64_t>(ReadRequest().size()) + kAnswerBytes;
  const std::int64_t bitsPerByte = setting.parity == Parity::kNone ? 10 : 11;
  const std::int64_t lineMicroseconds = bytes * bitsPerByte * 1'000'000 / setting.baud;
  return std::chrono::ceil<std::chrono::milliseconds>(std::chrono::microseconds(lineMicroseconds)) +
         margin;
}

}  // namespace cli
