#pragma once
// monitor: listens on a port without sending and prints every frame that
// arrives, one line each (--full: as decode explains it), and the bytes
// between frames, each with its time, until stopped (Ctrl-C, SIGTERM), or
// --count frames or --duration have passed. What it listens to and, at the
// end, what came go to stderr.

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/line_options.h"
#include "tools/cli/subcommand.h"

namespace cli {

struct MonitorArguments : JsonArguments {
  LineArguments line;            // -p, -b, --parity (no --timeout: nothing is asked)
  std::uint64_t count = 0;       // frames, then the end; 0: no end
  std::uint32_t durationMs = 0;  // then the end; 0: no end
  bool full = false;             // each frame as decode explains it, not one line
};

// Prints what arrives as it comes (--json: one object a line). A stop
// request is the monitor's normal end: nothing is left to put back, and the
// status is 0. Failure(kPortFailed) when the port cannot be opened or hangs
// up.
void RunMonitor(const MonitorArguments& args);

Runner AddMonitorCommand(CLI::App& app);

}  // namespace cli
