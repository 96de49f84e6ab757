#include "tools/module_model/request_finder.h"

#include <algorithm>

#include "frames/frame_layout.h"

namespace module_model {

namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Index of the first AF AF at or after `from`, or kNotFound.
std::size_t FindSyncPair(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == frames::kSync && bytes[i + 1] == frames::kSync) return i;
  }
  return kNotFound;
}

}  // namespace

bool RequestFinder::IsRequest(const std::uint8_t* bytes) {
  constexpr std::size_t kChecksumAt = frames::ChecksumOffset(frames::kPayloadLength);
  const std::uint8_t command = bytes[frames::kOffsetCommand];
  return bytes[frames::kOffsetSync1] == frames::kSync && bytes[frames::kOffsetSync2] == frames::kSync &&
         (command == frames::kCommandRead || command == frames::kCommandWrite) &&
         bytes[frames::kOffsetLength] == frames::kPayloadLength &&
         bytes[kChecksumAt] == FrameChecksum(bytes, kChecksumAt) &&
         bytes[frames::CrOffset(frames::kPayloadLength)] == frames::kCr &&
         bytes[frames::LfOffset(frames::kPayloadLength)] == frames::kLf;
}

std::vector<Frame> RequestFinder::Feed(std::span<const std::uint8_t> bytes) {
  m_held.insert(m_held.end(), bytes.begin(), bytes.end());
  std::vector<Frame> found;
  std::size_t start = 0;  // bytes before `start` are used up
  for (;;) {
    const std::size_t sync = FindSyncPair(m_held, start);
    if (sync == kNotFound) {
      // A last lone AF may become a frame start with the next byte.
      const bool keepLast = m_held.size() > start && m_held.back() == frames::kSync;
      const std::size_t keepFrom = keepLast ? m_held.size() - 1 : m_held.size();
      m_ignored += keepFrom - start;
      start = keepFrom;
      break;
    }
    m_ignored += sync - start;
    start = sync;
    if (m_held.size() - start < kFrameLength) break;  // wait for the rest
    if (IsRequest(m_held.data() + start)) {
      Frame request{};
      std::copy_n(m_held.begin() + static_cast<std::ptrdiff_t>(start), kFrameLength, request.begin());
      found.push_back(request);
      start += kFrameLength;
    } else {
      // Not a request at this start; a real one may begin inside it.
      ++m_ignored;
      ++start;
    }
  }
  m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(start));
  return found;
}

}  // namespace module_model
