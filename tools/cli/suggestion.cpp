/*
 * Suggests the name nearest to a mistyped one, and moves options written before the command to
 * after it. ClosestName scores every candidate with EditDistance and refuses ties and far matches.
 * CommandFirst relies on CommandWord, which steps over options and the values they take to find
 * the command word.
 */
#include "tools/cli/suggestion.h"

#include <algorithm>
#include <cctype>

namespace cli {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment: three rows of the table are enough.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), now(b.size() + 1);
  // Row 0: turning the empty prefix of a into the first j letters of b costs j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    now[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      now[j] = std::min({last[j] + 1, now[j - 1] + 1, last[j - 1] + cost});
      // A swap of neighbours: for "wirte" against "write", at i=3, j=3 the pair "ir"/"ri" adds one
      // to before[1], which is 0, giving 1.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1])) {
        now[j] = std::min(now[j], before[j - 2] + 1);
      }
    }
    // The rows rotate, so the old before is reused as the next now; each of its cells is rewritten
    // before it is read.
    before.swap(last);
    last.swap(now);
  }
  // For an empty a no row is computed, so this is row 0, giving b.size().
  return last[b.size()];
}

std::optional<std::string> ClosestName(std::string_view typed, const std::vector<std::string>& names) {
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  bool tie = false;
  for (const std::string& name : names) {
    const std::size_t d = EditDistance(typed, name);
    // A closer name clears the tie, so only a tie for the best distance so far refuses the match.
    if (!best || d < bestDistance) {
      best = name;
      bestDistance = d;
      tie = false;
    } else if (d == bestDistance) {
      tie = true;
    }
  }
  // "wirte" against "write" is distance 1, and 2*1 < 5, so it is kept; "ab" against "cd" is
  // distance 2, and 4 >= 2, so it is refused.
  if (!best || tie || bestDistance > 2 || 2 * bestDistance >= std::max(typed.size(), best->size())) {
    return std::nullopt;
  }
  return best;
}

std::size_t CommandWord(const std::vector<std::string>& args,
                        const std::vector<std::string>& valueOptions) {
  std::size_t at = 1;
  while (at < args.size() && args[at].starts_with('-')) {
    const bool takesNext =
        std::find(valueOptions.begin(), valueOptions.end(), args[at]) != valueOptions.end();
    // A value option skips its value, so the value is never taken as the command; a value option
    // given last moves past the end, and the min below clamps that.
    at += takesNext ? 2 : 1;
  }
  return std::min(at, args.size());
}

std::vector<std::string> CommandFirst(const std::vector<std::string>& args,
                                      const std::vector<std::string>& commands,
                                      const std::vector<std::string>& valueOptions) {
  const std::size_t at = CommandWord(args, valueOptions);
  // A first word that is no command is left where it is, for the parser to
  // call unknown.
  if (at <= 1 || at == args.size() ||
      std::find(commands.begin(), commands.end(), args[at]) == commands.end()) {
    return args;
  }
  // With {prog, -p, COM5, read, -v} and "-p" taking a value, at is 3, and the result is {prog,
  // read, -p, COM5, -v}.
  std::vector<std::string> reordered = {args.front(), args[at]};
  reordered.insert(reordered.end(), args.begin() + 1, args.begin() + static_cast<std::ptrdiff_t>(at));
  reordered.insert(reordered.end(), args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  return reordered;
}

}  // namespace cli
