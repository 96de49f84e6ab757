/*
 * Prints a record field by field in frames::kFields order, and compares two records by the plain
 * text of each field. Changes builds one Change per differing field, holding both the text and the
 * JSON value of each side, so that PrintChanges and ChangesJson can print the same list as lines
 * or as a JSON array.
 */
#include "tools/cli/record_output.h"

#include <iomanip>

namespace cli {

namespace {

// Each label is left-aligned and padded to this width so the values line up; a longer label is not
// cut and pushes its value right.
constexpr int kLabelWidth = 18;

}  // namespace

void PrintRecord(std::ostream& out, const Payload& payload) {
  for (const frames::Field& field : frames::kFields) {
    out << std::left << std::setw(kLabelWidth) << field.label << ' ' << PlainText(field, payload) << '\n';
  }
}

std::vector<Change> Changes(const Payload& from, const Payload& to) {
  std::vector<Change> changes;
  for (const frames::Field& field : frames::kFields) {
    // The plain text holds every byte of the field (the frequency with its code).
    std::string before = PlainText(field, from);
    std::string after = PlainText(field, to);
    // Only fields whose text differs get a Change, so their JSON values are computed only for
    // those.
    if (before == after) continue;
    changes.push_back(
        {&field, std::move(before), std::move(after), JsonValue(field, from), JsonValue(field, to)});
  }
  return changes;
}

void PrintChanges(std::ostream& out, const std::vector<Change>& changes) {
  for (const Change& c : changes) out << c.parameter->label << ": " << c.from << " -> " << c.to << '\n';
}

Json ChangesJson(const std::vector<Change>& changes) {
  Json list = Json::array();
  for (const Change& c : changes) {
    list.push_back({{"parameter", c.parameter->key}, {"from", c.fromJson}, {"to", c.toJson}});
  }
  return list;
}

}  // namespace cli
