#include "tests/support/record_matcher.h"

#include <cstdint>
#include <sstream>
#include <string_view>

#include "frames/fields.h"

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
  for (const frame::Field& field : frame::kFields) {
    switch (field.kind) {
      case frame::FieldKind::kFrequency:
        Compare(out, field.name, actual.RfFrequency, expected.RfFrequency);
        break;
      case frame::FieldKind::kNodeId:
        Compare(out, field.name, frame::NodeIdOf(actual), frame::NodeIdOf(expected));
        break;
      case frame::FieldKind::kCoded:
      case frame::FieldKind::kNetId:
        Compare(out, field.name, actual.*frame::ByteMember(field), expected.*frame::ByteMember(field));
        break;
    }
  }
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
