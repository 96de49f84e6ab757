#include "tools/cli/record_output.h"

#include <iomanip>

namespace cli {

namespace {

constexpr int kLabelWidth = 18;

}  // namespace

void PrintRecord(std::ostream& out, const Payload& payload) {
  for (const Parameter& p : Parameters()) {
    out << std::left << std::setw(kLabelWidth) << p.label << ' ' << PlainText(p, payload) << '\n';
  }
}

std::vector<Change> Changes(const Payload& from, const Payload& to) {
  std::vector<Change> changes;
  for (const Parameter& p : Parameters()) {
    // The plain text holds every byte of the parameter (the frequency with its code).
    std::string before = PlainText(p, from);
    std::string after = PlainText(p, to);
    if (before == after) continue;
    changes.push_back({&p, std::move(before), std::move(after), JsonValue(p, from), JsonValue(p, to)});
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
