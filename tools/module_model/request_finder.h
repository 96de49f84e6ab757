#pragma once
// Finds the PC's requests in the byte stream the module receives. Anything
// that is not a whole, well-formed request (garbage, a half frame, a frame
// with a wrong checksum, a command the module does not know) is skipped, and
// the search goes on from the next AF AF, so one bad frame never hides the
// good request behind it.

#include <cstdint>
#include <span>
#include <vector>

#include "frames/frames.h"

namespace module_model {

class RequestFinder {
 public:
  // Appends `bytes` to what is held and returns every request they complete,
  // in arrival order. At most one request length is held between calls.
  std::vector<Frame> Feed(std::span<const std::uint8_t> bytes);

  // Bytes skipped so far because they belong to no request.
  std::uint64_t IgnoredBytes() const { return m_ignored; }

  // Bytes held for a request that may still complete.
  std::size_t HeldBytes() const { return m_held.size(); }

  // True when `bytes` (a request length) is a read or write request: sync
  // bytes, length 14, a matching checksum, CR LF. Offsets 2 to 5 are not
  // examined, as the PC does not examine them in answers.
  static bool IsRequest(const std::uint8_t* bytes);

 private:
  std::vector<std::uint8_t> m_held;
  std::uint64_t m_ignored = 0;
};

}  // namespace module_model
