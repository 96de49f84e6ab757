#include "tools/module_model/request_finder.h"

#include <algorithm>

#include "frames/frame_layout.h"

namespace module_model {

namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Index of the first AF AF at or after `from`, or kNotFound.
std::size_t FindSyncPair(const std::vector<std::uint8_t>& bytes, std::size_t from) {
  for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == frame::kSync && bytes[i + 1] == frame::kSync) return i;
  }
  return kNotFound;
}

}  // namespace

bool RequestFinder::IsRequest(const std::uint8_t* bytes) {
  constexpr std::size_t kChecksumAt = frame::ChecksumOffset(frame::kPayloadLength);
  const std::uint8_t command = bytes[frame::kOffsetCommand];
  return bytes[frame::kOffsetSync1] == frame::kSync && bytes[frame::kOffsetSync2] == frame::kSync &&
         (command == frame::kCommandRead || command == frame::kCommandWrite) &&
         bytes[frame::kOffsetLength] == frame::kPayloadLength &&
         bytes[kChecksumAt] == FrameChecksum(bytes, kChecksumAt) &&
         bytes[frame::CrOffset(frame::kPayloadLength)] == frame::kCr &&
         bytes[frame::LfOffset(frame::kPayloadLength)] == frame::kLf;
}

std::vector<Frame> RequestFinder::Feed(std::span<const std::uint8_t> bytes) {
  m_held.insert(m_held.end(), bytes.begin(), bytes.end());
  std::vector<Frame> found;
  std::size_t start = 0;  // bytes before `start` are used up
  for (;;) {
    const std::size_t sync = FindSyncPair(m_held, start);
    if (sync == kNotFound) {
      // A last lone AF may become a frame start with the next byte.
      const bool keepLast = m_held.size() > start && m_held.back() == frame::kSync;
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
