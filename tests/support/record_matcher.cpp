#include "tests/support/record_matcher.h"

#include <sstream>

namespace test_support {

namespace {

template <class T>
void Compare(std::ostringstream& out, const char* name, T actual, T expected) {
  if (actual != expected) out << ' ' << name << ' ' << +actual << " (expected " << +expected << ')';
}

testing::AssertionResult Same(const ModuleSettings& actual, const ModuleSettings& expected,
                              bool withCmd) {
  std::ostringstream out;
  out.precision(17);
  if (withCmd) Compare(out, "Cmd", actual.Cmd, expected.Cmd);
  Compare(out, "McuBaudRate", actual.McuBaudRate, expected.McuBaudRate);
  Compare(out, "McuParity", actual.McuParity, expected.McuParity);
  Compare(out, "RfFrequency", actual.RfFrequency, expected.RfFrequency);
  Compare(out, "RfFactor", actual.RfFactor, expected.RfFactor);
  Compare(out, "RfMode", actual.RfMode, expected.RfMode);
  Compare(out, "RfBw", actual.RfBw, expected.RfBw);
  Compare(out, "CustID_H", actual.CustID_H, expected.CustID_H);
  Compare(out, "CustID_L", actual.CustID_L, expected.CustID_L);
  Compare(out, "NetID", actual.NetID, expected.NetID);
  Compare(out, "Power", actual.Power, expected.Power);
  Compare(out, "SleepTime", actual.SleepTime, expected.SleepTime);
  Compare(out, "BreathTime", actual.BreathTime, expected.BreathTime);
  if (out.str().empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "differs in" << out.str();
}

}  // namespace

testing::AssertionResult SameRecord(const ModuleSettings& actual, const ModuleSettings& expected) {
  return Same(actual, expected, true);
}

testing::AssertionResult SameParameters(const ModuleSettings& actual, const ModuleSettings& expected) {
  return Same(actual, expected, false);
}

}  // namespace test_support
