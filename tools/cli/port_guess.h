#pragma once
// The port a reading command uses when none is named (no -p/--port, no
// VESK7T_PORT): the only free USB serial adapter, else, with none, the only
// emulated module's port. A built-in port (ttyS*) never counts: one is
// there on nearly every PC, rarely with a module on it. Commands that write
// never guess.

#include <string>
#include <vector>

#include "platform/port_list.h"
#include "tools/cli/port_argument.h"

namespace cli {

// The port to use among `ports` and why it was chosen ("the only free USB
// serial adapter"); throws Failure(kUsage) naming the candidates when there
// is none or more than one.
struct GuessedPort {
  platform::PortListing port;
  std::string why;
};
GuessedPort OnlyFreePort(const std::vector<platform::PortListing>& ports);

// OnlyFreePort of the ports there are now, said on stderr: "no port given:
// using COM33 (/dev/ttyUSB0), the only free USB serial adapter".
PortArgument GuessPort();

}  // namespace cli
