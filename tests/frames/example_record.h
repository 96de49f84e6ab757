#pragma once
// The record of the example write request (also what the window sends from its
// defaults): 434.00 MHz, module at 9600 baud without parity, SF 11, standard
// mode, 125 kHz, node 0, net 0, power 7, sleep 2 s, breath 32 ms.

#include "frames/ModuleSettings.h"
#include "frames/codes.h"

inline ModuleSettings ExampleRecord() {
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
