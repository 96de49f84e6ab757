#pragma once
// Help text broken into lines for a terminal.

#include <cstddef>
#include <string>

namespace tools {

// `text` broken at spaces into lines of at most `width` characters (a word
// longer than that stands alone on its line).
std::string Wrapped(const std::string& text, std::size_t width);

}  // namespace tools
