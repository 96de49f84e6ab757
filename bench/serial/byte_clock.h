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
      std::lock_guard lock(m_mutex);
      m_arrivedAt = now;
    }
    m_arrived.notify_one();
  }

  // When the next byte arrived; nullopt when none came within `timeout`.
  std::optional<Clock::time_point> WaitForByte(Clock::duration timeout) {
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_for(lock, timeout, [&] { return m_arrivedAt.has_value(); })) return {};
    const Clock::time_point at = *m_arrivedAt;
    m_arrivedAt.reset();
    return at;
  }

  // Forgets a byte that arrived unasked.
  void Reset() {
    std::lock_guard lock(m_mutex);
    m_arrivedAt.reset();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::optional<Clock::time_point> m_arrivedAt;
};

}  // namespace bench
