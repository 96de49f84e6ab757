#pragma once
// --trace: what a link sends and receives, on stderr as it goes, one whole
// line each (links on several threads never mix their lines), in the manner
// of the emulated module's --verbose log on the other side of the line:
//
//     +12.345 ms COM5 -- 9600 Bd, parity none
//     +12.501 ms COM5 -> AF AF 00 00 AF 80 02 0E 00 ... 9D 0D 0A
//     +40.118 ms COM5 <- AF AF 00 00 AF 80 02 0E 04 ... 9A 0D 0A
//     +40.118 ms COM5 <- not a frame: 00 FF
//     +41.002 ms COM5 <- 1024 bytes dropped unread
//
// The time is counted from the tool's start.

#include <chrono>
#include <string>

#include "protocol/module_link.h"
#include "tools/cli/line_setting.h"

namespace cli {

// The line for `traffic` on the link to `port`, `sinceStart` after the
// tool's start, its line at `line`; with a newline.
std::string TraceLine(std::chrono::microseconds sinceStart, const std::string& port,
                      const protocol::ModuleLink::Traffic& traffic, const LineSetting& line);

// The time since the tool's start.
std::chrono::microseconds SinceStart();

// From now on `link` traces its traffic on stderr.
void TraceLink(protocol::ModuleLink& link);

}  // namespace cli
