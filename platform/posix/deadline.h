#pragma once
// One bounded wait: poll() on a descriptor until a deadline, however often a
// signal interrupts it. Header-only, for the backends of POSIX systems
// (platform/linux/) and for the tests' and benchmarks' own child processes.

#include <poll.h>

#include <cerrno>
#include <chrono>

namespace platform {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Deadline(std::chrono::milliseconds timeout) : m_at(Clock::now() + timeout) {}

  // What is left, rounded up, for poll(); 0 once passed.
  int MillisecondsLeft() const {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_at - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

 private:
  Clock::time_point m_at;
};

// poll() on `fds` until one is ready or the deadline passes: the number
// ready, 0 when it passed, -1 with errno on failure.
inline int PollUntil(pollfd* fds, nfds_t count, const Deadline& deadline) {
  for (;;) {
    const int ready = ::poll(fds, count, deadline.MillisecondsLeft());
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

// `events` on `fd` before the deadline: 1 ready, 0 timed out, -1 error.
inline int WaitUntil(int fd, short events, const Deadline& deadline) {
  pollfd p{fd, events, 0};
  return PollUntil(&p, 1, deadline);
}

}  // namespace platform
