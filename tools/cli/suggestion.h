#pragma once
// The name someone most likely meant when they mistyped one ("wirte" for
// "write", "--powr" for "--power"), and where the options before a command
// go (`vesk7t-cli -p COM5 read` reads as `vesk7t-cli read -p COM5`).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Edits between `a` and `b`: a letter put in, left out, changed, or two
// neighbours swapped, each counting one; letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The name of `names` closest to `typed`, when it is close enough to be
// what was meant (two edits at most, and fewer than half its letters);
// nullopt otherwise or when two are equally close.
std::optional<std::string> ClosestName(std::string_view typed, const std::vector<std::string>& names);

// `args` (the program's name first) with the options given before the
// first word that is one of `commands` moved after it; as given when there
// are none.
std::vector<std::string> CommandFirst(const std::vector<std::string>& args,
                                      const std::vector<std::string>& commands);

}  // namespace cli
