#pragma once
// How a module's record is printed: every field in human units, one a line,
// or what changes between two records.

#include <ostream>
#include <vector>

#include "frames/frames.h"
#include "tools/cli/parameters.h"

namespace cli {

// "frequency          434.00 MHz (code 7110674, 0x6C8012)", one line each.
void PrintRecord(std::ostream& out, const Payload& payload);

struct Change {
  const frames::Field* parameter;
  std::string from;  // plain text
  std::string to;
  Json fromJson;
  Json toJson;
};

// The fields whose bytes differ, in profile order.
std::vector<Change> Changes(const Payload& from, const Payload& to);

// "frequency: 434.00 MHz (...) -> 868.00 MHz (...)", one line each.
void PrintChanges(std::ostream& out, const std::vector<Change>& changes);

Json ChangesJson(const std::vector<Change>& changes);

}  // namespace cli
