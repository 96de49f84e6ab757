#pragma once
// The test process's own figures, from the operating system's accounting:
// resident memory and processor time.

#include <chrono>

namespace soak_test {

// Built with AddressSanitizer: its allocator keeps freed memory in quarantine
// and its shadow memory grows with use, so resident memory says nothing about
// leaks there (its leak checker does that job at exit instead).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// VmRSS of /proc/self/status, in KiB; -1 when it cannot be read.
long ResidentKiB();

// Processor time of the whole process, every thread, user and system.
std::chrono::nanoseconds ProcessCpuTime();

}  // namespace soak_test
