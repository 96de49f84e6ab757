#include "tools/cli/line_search.h"

#include <unistd.h>

#include <optional>

#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "frames/line_search.h"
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

// A record that does not name `setting` counts only once a second Read All
// is answered there too (see frames::AnswerCountsAtOnce).
bool Answers(ModuleLink& link, const LineSetting& setting, std::chrono::milliseconds margin,
             std::optional<Payload>& payload) {
  payload = TryReadAll(link, setting, margin);
  if (!payload) return false;
  if (frames::AnswerCountsAtOnce(*payload, SearchSettingOf(setting))) return true;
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

std::array<LineSetting, frames::kSearchSettingCount> SearchOrder() {
  std::array<LineSetting, frames::kSearchSettingCount> order{};
  const auto shared = frames::SearchOrder();
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = {shared[i].baud, *platform::ParityNamed(shared[i].parity)};
  }
  return order;
}

std::chrono::milliseconds AnswerTime(const LineSetting& setting, std::chrono::milliseconds margin) {
  return std::chrono::milliseconds(frames::ReadAllLineMs(SearchSettingOf(setting))) + margin;
}

}  // namespace cli
