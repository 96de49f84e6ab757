#pragma once
// Parameter records the tests share. The window's defaults are
// kDefaultSettings (frames/default_settings.h); these two differ from them,
// and from each other, in every field, so a field that is not carried over
// shows.

#include "frames/ModuleSettings.h"
#include "frames/frames.h"

namespace test_support {

// 57600 baud even parity, 868.00 MHz, code 7, node mode, 500 kHz, node id
// 0x1234, net id 200, power 3, sleep 10 s, breath 64 ms.
ModuleSettings OtherRecord();

// 115200 baud odd parity, 470.50 MHz, code 9, central mode, 62.5 kHz, node id
// 300, net id 17, power 1, sleep 8 s, breath 4 ms.
ModuleSettings ThirdRecord();

// `record` at the frequency `mhz`.
inline ModuleSettings AtFrequency(ModuleSettings record, double mhz) {
  record.RfFrequency = mhz;
  return record;
}

// What a PC reads back from a module that holds `written`: the frequency
// after both conversions (below 22.82 MHz it can come back one hundredth
// lower), Cmd 0.
ModuleSettings ReadBack(const ModuleSettings& written);

// The module's answer to a read request when it holds `record`.
Frame AnswerFrame(const ModuleSettings& record);

// That answer with its checksum off by one bit.
Frame AnswerWithBadChecksum(const ModuleSettings& record);

}  // namespace test_support
