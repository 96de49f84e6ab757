#pragma once
// Parameter records for the soak and fault tests: random ones a user can
// enter, whether the module's answer carrying a record can reach the window
// as one frame, and what the window shows once it has read one back.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "frames/ModuleSettings.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"

namespace soak_test {

// True when both of the module's answers carrying `record` (to a read and to
// a write request) can be taken as one frame: no AF AF after the frame's own
// sync bytes (it would restart the frame) and no CR LF before the frame's
// own (it would end it early). Worked out on the bytes the protocol's own
// functions build (BuildWriteRequest, FrameChecksum), so the frequency goes
// through the same conversion as on the line.
bool TravelsAsOneFrame(const ModuleSettings& record);

// A record a user can enter without any clamp changing it: the frequency with
// two decimals below 100 or from 140 to 990 MHz, every list at one of its
// items, node id 0 to 65535, net id 0 to 255; and one whose answers travel as
// one frame (rarely, a draw does not: node id 0xAFAF, 0x0D0A, a frequency
// code holding AF AF or 0D 0A, ...; it is drawn again).
ModuleSettings RandomRecord(std::mt19937& random);

using test_support::ReadBack;
using test_support::SameParameters;

}  // namespace soak_test
