#pragma once
// What the window's response assembler (VeskSerial, unchanged) makes of a
// run of bytes, told byte by byte: where frames start, restart, end or are
// dropped, and what the window is left with.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frames/ModuleSettings.h"

namespace cli {

struct WindowAssemblerReport {
  enum class Outcome { kGoodFrame, kBadChecksum, kNoFrame };
  Outcome outcome = Outcome::kNoFrame;   // what the first frame end (if any) tells the window
  std::vector<std::string> events;       // "offset 16: two 0xAF restart the frame ..."
  std::optional<ModuleSettings> stored;  // the record the window takes, for a good frame
  // The bytes are one frame from their first to their last byte, taken as good.
  bool readAsOneFrame = false;
  // One line: "a good frame", "a bad checksum (...)", "no frame: ...".
  std::string Summary() const;
};

WindowAssemblerReport RunWindowAssembler(std::span<const std::uint8_t> bytes);

}  // namespace cli
