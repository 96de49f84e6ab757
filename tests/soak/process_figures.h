#pragma once
// The test process's own figures, from the operating system's accounting:
// resident memory and processor time.

#include <chrono>

#include "tests/support/sanitizers.h"

namespace soak_test {

using test_support::kAddressSanitizer;

// VmRSS of /proc/self/status, in KiB; -1 when it cannot be read.
long ResidentKiB();

// Processor time of the whole process, every thread, user and system.
std::chrono::nanoseconds ProcessCpuTime();

}  // namespace soak_test
