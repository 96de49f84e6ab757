/*
 * Gathers the facts a benchmark report records about the machine: the current UTC time, the kernel
 * name, release and architecture from uname, the processor model, the online core count and the
 * load averages. Each function reads its own source separately. The text functions return a
 * placeholder when their source cannot be read; CoreCount returns whatever sysconf gives, -1 on
 * error.
 */
#include "bench/report/machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

namespace bench {

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  // "YYYY-MM-DD HH:MM UTC" is 20 characters, so 32 bytes leaves room for the terminator.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

std::string KernelAndMachine() {
  utsname names{};
  if (::uname(&names) != 0) return "unknown system";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::string ProcessorModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    // rfind from position 0 only matches "model name" at the start of the line.
    if (line.rfind("model name", 0) != 0) continue;
    const std::size_t colon = line.find(':');
    // A "model name" line with no colon ends the search and gives "unknown processor".
    if (colon == std::string::npos) break;
    const std::size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? "unknown processor" : line.substr(start);
  }
  return "unknown processor";
}

long CoreCount() { return ::sysconf(_SC_NPROCESSORS_ONLN); }

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  // The file must yield three whitespace-separated tokens, or "unknown" is returned.
  if (!(file >> one >> five >> fifteen)) return "unknown";
  return one + " " + five + " " + fifteen;
}

}  // namespace bench
