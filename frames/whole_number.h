#pragma once
// The one reading of a whole decimal number from a command line or a table:
// digits only, all of the text, within uint32.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace frames {

inline std::optional<std::uint32_t> WholeNumber(std::string_view text) {
  std::uint32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace frames
