#pragma once
// Field-by-field comparison of two parameter records, so a failure names the
// field that differs.

#include <gtest/gtest.h>

#include "frames/ModuleSettings.h"

namespace tools_test {

// Every parameter except Cmd, which only says which request was answered.
inline void ExpectSameParameters(const ModuleSettings& actual, const ModuleSettings& expected) {
  EXPECT_EQ(actual.McuBaudRate, expected.McuBaudRate);
  EXPECT_EQ(actual.McuParity, expected.McuParity);
  EXPECT_DOUBLE_EQ(actual.RfFrequency, expected.RfFrequency);
  EXPECT_EQ(actual.RfFactor, expected.RfFactor);
  EXPECT_EQ(actual.RfMode, expected.RfMode);
  EXPECT_EQ(actual.RfBw, expected.RfBw);
  EXPECT_EQ(actual.CustID_H, expected.CustID_H);
  EXPECT_EQ(actual.CustID_L, expected.CustID_L);
  EXPECT_EQ(actual.NetID, expected.NetID);
  EXPECT_EQ(actual.Power, expected.Power);
  EXPECT_EQ(actual.SleepTime, expected.SleepTime);
  EXPECT_EQ(actual.BreathTime, expected.BreathTime);
}

}  // namespace tools_test
