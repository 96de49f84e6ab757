/*
 * Compares two records field by field in the order of frames::kFields, with Cmd first when asked.
 * Each difference appends " name actual (expected value)" to one message, so a single failure
 * lists every field that differs.
 */
#include "tests/support/record_matcher.h"

#include <cstdint>
#include <sstream>
#include <string_view>

#include "frames/fields.h"

namespace test_support {

namespace {

template <class T>
void Compare(std::ostringstream& out, std::string_view name, T actual, T expected) {
  // Unary + promotes byte-sized fields to int, so they print as numbers rather than as characters.
  // A double passes through unchanged.
  if (actual != expected) out << ' ' << name << ' ' << +actual << " (expected " << +expected << ')';
}

testing::AssertionResult Same(const ModuleSettings& actual, const ModuleSettings& expected,
                              bool withCmd) {
  std::ostringstream out;
  // 17 significant digits let two frequencies that differ only in their last bit print
  // differently.
  out.precision(17);
  if (withCmd) Compare(out, "Cmd", actual.Cmd, expected.Cmd);
  for (const frames::Field& field : frames::kFields) {
    switch (field.kind) {
      case frames::FieldKind::kFrequency:
        Compare(out, field.name, actual.RfFrequency, expected.RfFrequency);
        break;
      case frames::FieldKind::kNodeId:
        // The node id is compared as the one value NodeIdOf builds from both bytes, so one entry
        // covers both.
        Compare(out, field.name, frames::NodeIdOf(actual), frames::NodeIdOf(expected));
        break;
      case frames::FieldKind::kCoded:
      case frames::FieldKind::kNetId:
        // ByteMember gives a pointer to the field's byte member, which is then applied to each
        // record.
        Compare(out, field.name, actual.*frames::ByteMember(field), expected.*frames::ByteMember(field));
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
