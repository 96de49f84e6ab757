/*
 * Gives each queued byte its due time and tracks when the line becomes free, so successive Sends
 * follow one another without overlap.
 */
#include "tools/module_model/paced_line.h"

#include <algorithm>

namespace module_model {

namespace {

constexpr std::int64_t kBitsPerByte = 10;

}  // namespace

namespace {

PacedLine::Clock::duration ByteTimeAt(std::uint32_t baud) {
  // At 9600 baud: 10 × 1,000,000,000 / 9600 = 1,041,666 ns per byte (integer division). A baud of
  // 0 is treated as 1.
  return std::chrono::duration_cast<PacedLine::Clock::duration>(
      std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000 / std::max<std::int64_t>(baud, 1)));
}

}  // namespace

PacedLine::PacedLine(std::uint32_t baud) : m_byteTime(ByteTimeAt(baud)) {}

void PacedLine::SetBaud(std::uint32_t baud) { m_byteTime = ByteTimeAt(baud); }

void PacedLine::Send(Clock::time_point now, std::span<const std::uint8_t> bytes, Clock::duration pause) {
  // Example: the line is free at t+5 ms, now is t, and the pause is 2 ms. The first byte is then
  // due at t+7 ms plus one byte time.
  Clock::time_point at = std::max(now, m_lineFree) + pause;
  for (const std::uint8_t b : bytes) {
    at += m_byteTime;
    m_queue.push_back({at, b});
  }
  m_lineFree = at;
}

std::optional<PacedLine::Clock::time_point> PacedLine::NextDue() const {
  if (m_queue.empty()) return std::nullopt;
  return m_queue.front().due;
}

std::vector<std::uint8_t> PacedLine::TakeDue(Clock::time_point now) {
  std::vector<std::uint8_t> due;
  // Stopping at the first byte not yet due works because the queue is always in due order: each
  // Send starts at or after m_lineFree, even after SetBaud changes the byte time.
  while (!m_queue.empty() && m_queue.front().due <= now) {
    due.push_back(m_queue.front().byte);
    m_queue.pop_front();
  }
  return due;
}

}  // namespace module_model
