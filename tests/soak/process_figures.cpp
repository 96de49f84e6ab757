/*
 * Reads the test process's own figures from the kernel: resident memory from /proc/self/status,
 * and processor time from the process clock.
 */
#include "tests/soak/process_figures.h"

#include <time.h>

#include <fstream>
#include <sstream>
#include <string>

namespace soak_test {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Only a line beginning with "VmRSS:" is parsed; kib stays -1 when no number follows.
    if (line.rfind("VmRSS:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    long kib = -1;
    fields >> kib;
    return kib;
  }
  return -1;
}

std::chrono::nanoseconds ProcessCpuTime() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace soak_test
