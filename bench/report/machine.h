#pragma once
// What a benchmark table must say about where it was measured.

#include <string>

namespace bench {

// "2026-06-11 14:03 UTC"
std::string UtcNow();
// "Linux 6.1.0-21-amd64 x86_64", as uname -srm prints it.
std::string KernelAndMachine();
// The first "model name" of /proc/cpuinfo; "unknown processor" without one.
std::string ProcessorModel();
// Processors online.
long CoreCount();
// The 1, 5 and 15 minute load averages of /proc/loadavg: "1.33 1.17 0.96".
std::string LoadAverage();

}  // namespace bench
