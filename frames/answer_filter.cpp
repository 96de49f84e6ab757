/*
 * Sorts each received frame, against the stored request, into another command's frame, an echo or
 * the answer.
 */
#include "frames/answer_filter.h"

#include <algorithm>

#include "frames/frame_layout.h"

namespace frames {

AnswerFilter::AnswerFilter(const Frame& request, bool lineEchoes)
    : m_request(request), m_echoDue(lineEchoes || IsRead()) {}

bool AnswerFilter::IsRead() const { return m_request[kOffsetCommand] == kCommandRead; }

AnswerFilter::Verdict AnswerFilter::Judge(std::span<const std::uint8_t> frame) {
  if (frame.size() <= kOffsetCommand || frame[kOffsetCommand] != m_request[kOffsetCommand]) {
    return Verdict::kOtherCommand;
  }
  if (m_echoDue && std::ranges::equal(frame, m_request)) {
    // A read keeps dropping its copies; a write drops only its first copy, so the byte-identical
    // answer after it passes.
    m_echoDue = IsRead();
    return Verdict::kEcho;
  }
  return Verdict::kAnswer;
}

}  // namespace frames
