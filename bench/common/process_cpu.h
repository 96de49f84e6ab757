#pragma once
// The processor time of this process, as the kernel accounts it.

#include <sys/resource.h>

#include <chrono>

namespace bench {

// User plus system time of the whole process so far, in seconds.
inline double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor time the process used while `wait` ran, as a percentage of
// one core over the wall time `wait` took.
template <typename Wait>
double CpuPercentDuring(Wait wait) {
  using Clock = std::chrono::steady_clock;
  const double cpuBefore = ProcessCpuSeconds();
  const Clock::time_point wallBefore = Clock::now();
  wait();
  const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
  return 100.0 * (ProcessCpuSeconds() - cpuBefore) / wall;
}

}  // namespace bench
