/*
 * Suggests the name that was meant when one is mistyped. EditDistance counts edits without regard
 * to case, and counts a swap of two neighbours as one edit. ClosestName keeps the single nearest
 * candidate, and only when the distance is small next to both strings.
 */
#include "tools/text/closest_name.h"

#include <algorithm>
#include <cctype>

namespace tools {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: three rows of the table are enough.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), now(b.size() + 1);
  // The first "previous" row compares an empty prefix of a with b: turning it into j letters of b
  // takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    now[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      now[j] = std::min({last[j] + 1, now[j - 1] + 1, last[j - 1] + cost});
      // For "wirte" against "write", the "ir"/"ri" pair costs one edit through the row two back,
      // not two changes.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1])) {
        now[j] = std::min(now[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows so that last holds the row just finished. Now gets the oldest row, and
    // every cell of it is written again on the next pass.
    before.swap(last);
    last.swap(now);
  }
  // When a is empty the loop never runs, so the result is b.size().
  return last[b.size()];
}

std::optional<std::string> ClosestName(std::string_view typed, const std::vector<std::string>& names) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  bool tie = false;
  for (const std::string& name : names) {
    const std::size_t d = EditDistance(typed, name);
    // The first name is always taken. A later name replaces it only when it is strictly closer,
    // and that also clears a tie with the earlier best.
    if (!best || d < bestDistance) {
      best = name;
      bestDistance = d;
      tie = false;
    } else if (d == bestDistance) {
      tie = true;
    }
  }
  // For "powr" against "power", the distance is 1 and 2*1 < 5, so it is accepted. For "ab" against
  // "cd", the distance is 2 and 4 >= 2, so it is rejected.
  if (!best || tie || bestDistance > 2 || 2 * bestDistance >= std::max(typed.size(), best->size())) {
    return std::nullopt;
  }
  return best;
}

}  // namespace tools
