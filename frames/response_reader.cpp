/*
 * Push records each AF AF pair as a pending start, then checks every start that has reached its
 * full length. CR LF where the length byte puts them yields a Found; anything else is counted as
 * rejected, and only that start is dropped. A found frame clears all starts and the held bytes, so
 * reading resumes fresh with the next byte while offsets keep counting. m_base maps absolute
 * offsets into m_bytes, and trimming keeps the held bytes bounded between frames.
 */
#include "frames/response_reader.h"

#include <algorithm>
#include <array>

#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "frames/hex_text.h"

namespace {

// The longest frame: a length byte of 255.
constexpr std::size_t kLongestFrame = frames::FrameLength(255);

}  // namespace

std::optional<ResponseReader::Found> ResponseReader::Push(std::uint8_t b) {
  const std::size_t at = BytesPushed();
  // Each AF that follows an AF at or after m_base records the earlier one as a start, so AF AF AF
  // yields overlapping starts at its first and second bytes.
  const bool startsFrame = b == frames::kSync && at > m_base && At(at - 1) == frames::kSync &&
                           (m_starts.empty() || m_starts.back() != at - 1);
  m_bytes.push_back(b);
  if (startsFrame) m_starts.push_back(at - 1);

  for (auto it = m_starts.begin(); it != m_starts.end();) {
    const std::size_t start = *it;
    const std::size_t held = at - start + 1;
    if (held <= frames::kOffsetLength) {
      ++it;
      continue;
    }
    const std::uint8_t length = At(start + frames::kOffsetLength);
    if (held < frames::FrameLength(length)) {
      ++it;
      continue;
    }
    const std::size_t cr = start + frames::CrOffset(length);
    const std::size_t lf = start + frames::LfOffset(length);
    if (At(cr) != frames::kCr || At(lf) != frames::kLf) {
      ++m_rejections;
      if (m_rejected.size() < kRejectionsKept) {
        m_rejected.push_back({start, "its length byte " + std::to_string(length) +
                                         " puts CR LF at offsets " + std::to_string(cr - start) + ", " +
                                         std::to_string(lf - start) + ", which hold " +
                                         HexText(std::array{At(cr), At(lf)})});
      }
      // Dropping only this start lets a later AF AF inside its bytes still become the frame.
      it = m_starts.erase(it);
      continue;
    }
    Found found;
    found.start = start;
    found.bytes.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(start - m_base),
                       m_bytes.begin() + static_cast<std::ptrdiff_t>(lf - m_base + 1));
    const std::size_t checksumAt = frames::ChecksumOffset(length);
    found.checksumMatches = FrameChecksum(found.bytes.data(), checksumAt) == found.bytes[checksumAt];
    // Every other pending start, older ones included, is dropped together with the held bytes.
    m_starts.clear();
    Forget();
    return found;
  }
  // No start older than the longest frame can still end: keep what a pending
  // start may need, and a last byte for a start of AF AF across the cut.
  const std::size_t keepFrom = m_starts.empty() ? at : std::min(m_starts.front(), at);
  // keepFrom never passes a pending start, so At stays valid for each one; trimming waits until
  // twice the longest frame has piled up, so erases stay rare.
  if (keepFrom > m_base + 2 * kLongestFrame) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(keepFrom - m_base));
    m_base = keepFrom;
  }
  return std::nullopt;
}

void ResponseReader::Forget() {
  m_base = BytesPushed();
  m_bytes.clear();
}

std::size_t ResponseReader::FirstOpenByte() const {
  const std::size_t pushed = BytesPushed();
  std::size_t first = pushed;
  if (!m_starts.empty()) first = m_starts.front();
  // A last AF that starts no frame yet may start one with the next byte.
  if (pushed > m_base && At(pushed - 1) == frames::kSync) first = std::min(first, pushed - 1);
  return first;
}

std::vector<ResponseReader::Pending> ResponseReader::PendingStarts() const {
  std::vector<Pending> pending;
  for (const std::size_t start : m_starts) {
    Pending p{start, BytesPushed() - start, std::nullopt};
    if (p.held > frames::kOffsetLength) {
      p.missing = frames::FrameLength(At(start + frames::kOffsetLength)) - p.held;
    }
    pending.push_back(p);
  }
  return pending;
}
