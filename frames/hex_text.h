#pragma once
// Bytes as people read and paste frames in messages: "AF AF 00 ...".

#include <cstdint>
#include <span>
#include <string>

// Two upper-case hex digits a byte, one space between bytes; "" for none.
std::string HexText(std::span<const std::uint8_t> bytes);
