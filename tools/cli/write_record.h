#pragma once
// Writing a record to a module and checking that it took it: the answer must
// echo the record, and a read-back must find it held. Shared by write,
// import and provision.

#include <string>

#include "frames/frames.h"
#include "tools/cli/line_setting.h"
#include "tools/cli/link_failures.h"

namespace cli {

struct WriteOutcome {
  Frame request{};
  // The write request went out whole: the module may hold the record,
  // whatever came after.
  bool written = false;
  bool verified = false;
  // A stop request came once the write was out: the record was written and
  // not read back (nor its echo awaited, when it came before the echo).
  bool interrupted = false;
  // The PC-side setting the module answers at from now on; the link is left
  // set to it.
  LineSetting lineNow;
  // The record moved the module's own UART away from the setting it was
  // written at: the read-back (if any) was made at lineNow.
  bool lineMoved = false;
};

// Writes `payload` and checks the echo, at the link's setting; a link that
// has not heard the module yet reads it first. A record whose McuBaudRate
// or McuParity names another setting moves the module's UART there once it
// has answered: the link follows it (said on stderr), and with `verify` the
// record is read back there. `outcome` is filled as it goes, so that a
// caller that catches a failure knows whether the write went out.
// Failure(kMismatch) naming what differs; Failure(kInterrupted) when a stop
// request came before the write went out ("not written"); once it went
// out, failures that say the record was sent (no echo, no read-back, the
// line hung up); the link's own failures otherwise.
void WriteRecord(ModuleLink& link, const Payload& payload, bool verify, WriteOutcome& outcome);

// "net id: wrote 5, the module holds 6; ..."
std::string Differences(const Payload& written, const Payload& held);

}  // namespace cli
