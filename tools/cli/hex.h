#pragma once
// Bytes written as hex, the way people paste frames: "AF AF 00 ...",
// "afaf00...", "0xAF,0xAF".

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cli {

// The bytes of `words` (all joined): pairs of hex digits, each pair
// optionally written 0xNN, separated by nothing, spaces, commas or colons.
// Throws Failure(kInvalidValue) naming what is not hex. Stops after `most` + 1
// bytes: the caller refuses more than `most` in its own words.
std::vector<std::uint8_t> ParseHexBytes(const std::vector<std::string>& words, std::size_t most);

// "AF AF 00 ...".
std::string HexText(std::span<const std::uint8_t> bytes);

// "0xAF".
std::string HexByte(std::uint8_t b);

}  // namespace cli
