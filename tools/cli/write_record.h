#pragma once
// Writing a record to a module and checking that it took it: the answer must
// echo the record, and a read-back must find it held. Shared by write,
// import and provision.

#include <string>

#include "frames/frames.h"
#include "tools/cli/module_link.h"

namespace cli {

struct WriteOutcome {
  Frame request{};
  bool verified = false;
};

// Writes `payload`, checks the echo and, when `verify`, reads it back.
// Failure(kMismatch) naming what differs; the link's own failures otherwise.
WriteOutcome WriteRecord(ModuleLink& link, const Payload& payload, bool verify);

// "net id: wrote 5, the module holds 6; ..."
std::string Differences(const Payload& written, const Payload& held);

}  // namespace cli
