#pragma once
// When the next received byte reached its handler. The receive thread stamps
// the time first and only then wakes the measuring thread, so the wake-up
// itself is not part of the latency.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace bench {

using Clock = std::chrono::steady_clock;

class ByteClock {
 public:
  // On the receive thread, from OnReceiveChar.
  void Arrived() {
    const Clock::time_point now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      arrivedAt_ = now;
    }
    arrived_.notify_one();
  }

  // When the next byte arrived; nullopt when none came within `timeout`.
  std::optional<Clock::time_point> WaitForByte(Clock::duration timeout) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, timeout, [&] { return arrivedAt_.has_value(); })) return {};
    const Clock::time_point at = *arrivedAt_;
    arrivedAt_.reset();
    return at;
  }

  // Forgets a byte that arrived unasked.
  void Reset() {
    std::lock_guard lock(mutex_);
    arrivedAt_.reset();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Clock::time_point> arrivedAt_;
};

}  // namespace bench
