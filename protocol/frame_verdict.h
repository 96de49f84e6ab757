#pragma once
// What VeskSerial's response assembler says of a frame that ended with CR LF:
// the notification's wParam, whose values 0 and 1 are fixed.

#include <optional>

#include "messages/window_messages.h"

namespace protocol {

enum class FrameVerdict : messages::WParam {
  kGood = 0,         // the checksum matched: the record holds the frame's parameters
  kBadChecksum = 1,  // no match: the record is unchanged
};

// The wParam that carries `verdict`.
constexpr messages::WParam VerdictParam(FrameVerdict verdict) {
  return static_cast<messages::WParam>(verdict);
}

// The verdict a wParam carries; nullopt for any other value.
constexpr std::optional<FrameVerdict> VerdictOf(messages::WParam param) {
  if (param == VerdictParam(FrameVerdict::kGood)) return FrameVerdict::kGood;
  if (param == VerdictParam(FrameVerdict::kBadChecksum)) return FrameVerdict::kBadChecksum;
  return std::nullopt;
}

}  // namespace protocol
