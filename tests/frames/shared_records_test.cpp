#include <gtest/gtest.h>

#include "frames/default_settings.h"
#include "tests/support/records.h"

namespace {

// The tests count on these records to show a field that is not carried
// over: that holds only while no parameter is alike in two of them.
testing::AssertionResult DifferInEveryParameter(const ModuleSettings& a, const ModuleSettings& b) {
  if (a.McuBaudRate != b.McuBaudRate && a.McuParity != b.McuParity && a.RfFrequency != b.RfFrequency &&
      a.RfFactor != b.RfFactor && a.RfMode != b.RfMode && a.RfBw != b.RfBw && a.CustID_H != b.CustID_H &&
      a.CustID_L != b.CustID_L && a.NetID != b.NetID && a.Power != b.Power &&
      a.SleepTime != b.SleepTime && a.BreathTime != b.BreathTime) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "a parameter is alike in both";
}

TEST(SharedRecords, DifferFromTheDefaultsAndFromEachOtherInEveryParameter) {
  EXPECT_TRUE(DifferInEveryParameter(test_support::OtherRecord(), kDefaultSettings));
  EXPECT_TRUE(DifferInEveryParameter(test_support::ThirdRecord(), kDefaultSettings));
  EXPECT_TRUE(DifferInEveryParameter(test_support::OtherRecord(), test_support::ThirdRecord()));
}

}  // namespace
