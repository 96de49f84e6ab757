#include "tools/cli/shown_text.h"

#include <cstdint>
#include <cstdio>

namespace cli {

namespace {

// The length of the UTF-8 sequence at the start of `text` and its code
// point; 0 when it is not one (a stray, overlong or truncated sequence, a
// surrogate or a code point past U+10FFFF).
std::size_t Utf8Sequence(std::string_view text, char32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(i) & 0x3F);
  }
  return length;
}

// Characters that move the cursor, change what a terminal does or reorder
// what is shown.
bool IsControl(char32_t point) {
  return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x061C || point == 0x200E ||
         point == 0x200F || (point >= 0x2028 && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

std::string Escape(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string Shown(std::string_view text, std::size_t most) {
  std::string shown;
  std::size_t i = 0;
  while (i < text.size() && i < most) {
    char32_t point = 0;
    const std::size_t length = Utf8Sequence(text.substr(i), point);
    if (length == 0) {
      shown += Escape("\\x%02X", static_cast<std::uint8_t>(text[i]));
      ++i;
      continue;
    }
    if (!IsControl(point)) {
      shown.append(text.substr(i, length));
    } else if (point < 0x80) {
      shown += Escape("\\x%02X", static_cast<unsigned>(point));
    } else {
      shown += Escape("\\u%04X", static_cast<unsigned>(point));
    }
    i += length;
  }
  if (i < text.size()) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

std::string ShownMessage(std::string_view message) {
  if (message.size() <= kShownMessageBytes) return Shown(message, message.size());
  // Both cuts fall between characters: a cut UTF-8 sequence would show as stray bytes.
  const auto onCharacter = [message](std::size_t at) {
    return (static_cast<std::uint8_t>(message[at]) & 0xC0) != 0x80;
  };
  std::size_t head = kShownMessageBytes / 2;
  while (head > 0 && !onCharacter(head)) --head;
  std::size_t tail = message.size() - kShownMessageBytes / 2;
  while (tail < message.size() && !onCharacter(tail)) ++tail;
  return Shown(message.substr(0, head), head) + "... (" + std::to_string(tail - head) +
         " bytes left out) ..." + Shown(message.substr(tail), message.size());
}

std::string Quoted(std::string_view text, std::size_t most) {
  // Appended, not added: GCC 12 at -O3 warns falsely about a literal added to a string.
  std::string quoted(1, '"');
  quoted.append(Shown(text, most)).append(1, '"');
  return quoted;
}

std::string ShownJson(const nlohmann::ordered_json& value) {
  return Shown(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

}  // namespace cli
