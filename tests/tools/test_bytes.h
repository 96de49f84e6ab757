#pragma once
// Small helpers shared by the tools tests: byte strings written as hex and
// the module's default record.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "frames/ModuleSettings.h"
#include "frames/codes.h"

namespace tools_test {

using Bytes = std::vector<std::uint8_t>;

// "AF AF 00" -> {0xAF, 0xAF, 0x00}
inline Bytes Hex(const std::string& text) {
  std::istringstream in(text);
  Bytes out;
  unsigned value = 0;
  while (in >> std::hex >> value) out.push_back(static_cast<std::uint8_t>(value));
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> pieces) {
  Bytes out;
  for (const Bytes& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// The window's defaults: 9600/none, 434.00 MHz, SF 2048, mode 0, 125 kHz,
// node 0, net 0, power 7, sleep 2 s, breath 32 ms.
inline ModuleSettings DefaultSettings() {
  ModuleSettings s{};
  s.McuBaudRate = codes::kBaud9600;
  s.McuParity = codes::kParityNone;
  s.RfFrequency = 434.00;
  s.RfFactor = codes::kSpreadingFactor11;
  s.RfMode = codes::kModeStandard;
  s.RfBw = codes::kBandwidth125kHz;
  s.Power = codes::kPowerHighest;
  s.SleepTime = codes::kSleep2s;
  s.BreathTime = codes::kBreath32ms;
  return s;
}

// A record with every field away from the defaults.
inline ModuleSettings OtherSettings() {
  ModuleSettings s{};
  s.McuBaudRate = codes::kBaud57600;
  s.McuParity = codes::kParityEven;
  s.RfFrequency = 868.00;
  s.RfFactor = codes::kSpreadingFactor7;
  s.RfMode = codes::kModeNode;
  s.RfBw = codes::kBandwidth500kHz;
  s.CustID_H = 0x12;
  s.CustID_L = 0x34;
  s.NetID = 200;
  s.Power = 3;
  s.SleepTime = codes::kSleep10s;
  s.BreathTime = codes::kBreath64ms;
  return s;
}

}  // namespace tools_test
