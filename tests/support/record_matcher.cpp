#include "tests/support/record_matcher.h"

#include <cstdint>
#include <sstream>
#include <string_view>

#include "frames/code_tables.h"

namespace test_support {

namespace {

template <class T>
void Compare(std::ostringstream& out, std::string_view name, T actual, T expected) {
  if (actual != expected) out << ' ' << name << ' ' << +actual << " (expected " << +expected << ')';
}

testing::AssertionResult Same(const ModuleSettings& actual, const ModuleSettings& expected,
                              bool withCmd) {
  std::ostringstream out;
  out.precision(17);
  if (withCmd) Compare(out, "Cmd", actual.Cmd, expected.Cmd);
  // The coded fields by their tables; the numbers, which have none, by name.
  for (const codes::CodeTable* table : codes::kTables) {
    const std::uint8_t ModuleSettings::*field = table->Member();
    Compare(out, table->Field(), actual.*field, expected.*field);
  }
  Compare(out, "RfFrequency", actual.RfFrequency, expected.RfFrequency);
  Compare(out, "CustID_H", actual.CustID_H, expected.CustID_H);
  Compare(out, "CustID_L", actual.CustID_L, expected.CustID_L);
  Compare(out, "NetID", actual.NetID, expected.NetID);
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
