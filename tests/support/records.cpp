#include "tests/support/records.h"

#include "frames/codes.h"
#include "frames/frames.h"

namespace test_support {

ModuleSettings OtherRecord() {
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

ModuleSettings ThirdRecord() {
  ModuleSettings s{};
  s.McuBaudRate = codes::kBaud115200;
  s.McuParity = codes::kParityOdd;
  s.RfFrequency = 470.50;
  s.RfFactor = codes::kSpreadingFactor9;
  s.RfMode = codes::kModeCentral;
  s.RfBw = codes::kBandwidth62_5kHz;
  s.CustID_H = 1;
  s.CustID_L = 44;
  s.NetID = 17;
  s.Power = codes::kPowerLowest;
  s.SleepTime = codes::kSleep8s;
  s.BreathTime = codes::kBreath4ms;
  return s;
}

ModuleSettings ReadBack(const ModuleSettings& written) {
  return DecodePayload(EncodePayload(written), 0);
}

}  // namespace test_support
