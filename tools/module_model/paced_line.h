#pragma once
// Paces outgoing bytes at a line speed: each byte is due when it would have
// been fully sent on a real line (10 bits a byte: start, 8 data, stop), one
// after another. No clock of its own: the caller passes the time.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace module_model {

class PacedLine {
 public:
  using Clock = std::chrono::steady_clock;

  // `baud` must be at least 1.
  explicit PacedLine(std::uint32_t baud);

  // A new line speed for the bytes queued from now on; those queued keep
  // their times, as an answer already on its way finishes at the old rate.
  void SetBaud(std::uint32_t baud);

  // How long one byte takes on the line.
  Clock::duration ByteTime() const { return m_byteTime; }

  // Queues `bytes` to follow what is queued, after `pause` of idle line
  // (counted from `now` or from the end of the queued bytes, whichever is later).
  void Send(Clock::time_point now, std::span<const std::uint8_t> bytes,
            Clock::duration pause = Clock::duration::zero());

  // When the next byte is due; nullopt when nothing is queued.
  std::optional<Clock::time_point> NextDue() const;

  // Removes and returns the bytes due at `now`, in order.
  std::vector<std::uint8_t> TakeDue(Clock::time_point now);

  bool Empty() const { return m_queue.empty(); }
  std::size_t QueuedBytes() const { return m_queue.size(); }

 private:
  struct TimedByte {
    Clock::time_point due;
    std::uint8_t byte;
  };
  Clock::duration m_byteTime;
  Clock::time_point m_lineFree{};  // when the last queued byte is through
  std::deque<TimedByte> m_queue;
};

}  // namespace module_model
