#pragma once
// Bytes written as hex, the way people paste frames: "AF AF 00 ...",
// "afaf00...", "0xAF,0xAF".

#include <cstdint>
#include <string>
#include <vector>

#include "frames/hex_text.h"  // HexText: "AF AF 00 ..."

namespace cli {

// The bytes of `words` (all joined): pairs of hex digits, each pair
// optionally written 0xNN, separated by nothing, spaces, commas or colons.
// Throws Failure(kInvalidValue) naming what is not hex. Stops after `most` + 1
// bytes: the caller refuses more than `most` in its own words.
std::vector<std::uint8_t> ParseHexBytes(const std::vector<std::string>& words, std::size_t most);

// "0xAF".
std::string HexByte(std::uint8_t b);

}  // namespace cli
