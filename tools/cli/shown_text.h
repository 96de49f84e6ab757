#pragma once
// Text from outside (a file name, a profile's key or value, an option's
// argument, hex input) as a message shows it: control characters and bytes
// that are not UTF-8 written as escapes, so what a file holds cannot drive
// the user's terminal, and a long text cut to a prefix.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cli {

inline constexpr std::size_t kShownBytes = 100;
// A message longer than this is cut in its middle (ShownMessage).
inline constexpr std::size_t kShownMessageBytes = 1000;

// `text` with every C0 and C1 control character, DEL, line and paragraph
// separator and bidirectional formatting character written as \xNN (one
// byte) or \uNNNN, and every byte outside valid UTF-8 as \xNN; past `most`
// bytes of `text` it ends in "... (5000 bytes)".
std::string Shown(std::string_view text, std::size_t most = kShownBytes);

// Shown, in double quotes: "frequncy_mhz".
std::string Quoted(std::string_view text, std::size_t most = kShownBytes);

// `message` as one line of stderr shows it: escaped as Shown escapes, and
// past kShownMessageBytes cut in its middle, so that what it concerns and
// why it failed stay: "cannot open the port: /dev/aaa... (129000 bytes left
// out) ...aaa: File name too long".
std::string ShownMessage(std::string_view message);

// A JSON value as compact JSON text, shown.
std::string ShownJson(const nlohmann::ordered_json& value);

}  // namespace cli
