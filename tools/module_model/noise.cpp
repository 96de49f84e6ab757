/*
 * Builds noise runs from a caller-owned mt19937, so the same seed gives the same noise.
 */
#include "tools/module_model/noise.h"

#include <algorithm>

#include "frames/frame_layout.h"

namespace module_model {

namespace {

constexpr int kMaxRun = 16;

// 1 to kMaxRun random bytes, none of them in `banned`.
void AppendRun(std::vector<std::uint8_t>& out, std::mt19937& random,
               std::initializer_list<std::uint8_t> banned) {
  // The length is drawn once per run. A banned value is redrawn and does not count toward it, so a
  // run always has exactly the drawn length.
  std::uniform_int_distribution<int> length(1, kMaxRun);
  std::uniform_int_distribution<int> value(0, 255);
  for (int n = length(random); n > 0;) {
    const auto b = static_cast<std::uint8_t>(value(random));
    if (std::find(banned.begin(), banned.end(), b) != banned.end()) continue;
    out.push_back(b);
    --n;
  }
}

}  // namespace

std::vector<std::uint8_t> MakeNoise(Noise kind, std::mt19937& random) {
  std::vector<std::uint8_t> out;
  switch (kind) {
    case Noise::kOff:
      break;
    case Noise::kPlain:
      AppendRun(out, random, {frames::kSync});
      break;
    case Noise::kFalseStart:
      AppendRun(out, random, {frames::kSync});
      // These two sync bytes form the false frame start. The run after them also bans LF, so the
      // false frame never ends.
      out.push_back(frames::kSync);
      out.push_back(frames::kSync);
      AppendRun(out, random, {frames::kSync, frames::kLf});
      break;
  }
  return out;
}

}  // namespace module_model
