#pragma once
// Ways the emulated module can misbehave, so the PC side's handling of a
// faulty module can be tried and tested.

namespace module_model {

// Random bytes sent before each answer.
enum class Noise {
  kOff,
  // 1 to 16 random bytes, never 0xAF: outside a frame the PC discards them one
  // by one, so every answer still arrives intact.
  kPlain,
  // Random bytes without 0xAF, then a false frame start AF AF followed by 1 to
  // 16 random bytes that are neither 0xAF nor LF. The false frame never ends;
  // the answer's own AF AF must restart the PC's assembler (resynchronisation).
  kFalseStart,
};

struct Faults {
  bool silent = false;       // answer nothing; a write is still applied
  bool badChecksum = false;  // answers carry a checksum that does not match
  bool split = false;        // each answer comes in two parts (the sender pauses between them)
  bool storesOther = false;  // a write is answered as sent, but the net id kept is one higher
  Noise noise = Noise::kOff;
};

}  // namespace module_model
