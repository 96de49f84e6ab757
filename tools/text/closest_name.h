#pragma once
// The name someone most likely meant when they mistyped one ("wirte" for
// "write", "--powr" for "--power", "powr" for the profile key "power").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Edits between `a` and `b`: a letter put in, left out, changed, or two
// neighbours swapped, each counting one; letters compared without case.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The name of `names` closest to `typed`, when it is close enough to be
// what was meant (two edits at most, and fewer than half its letters);
// nullopt otherwise or when two are equally close.
std::optional<std::string> ClosestName(std::string_view typed, const std::vector<std::string>& names);

}  // namespace tools
