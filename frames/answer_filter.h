#pragma once
// Which whole frames received after a request answer it. Only a frame of the
// request's command does, and not the line's echo of the request (a loopback
// plug, an RS-485 adapter that hears itself). A read's echo is told by its
// all-zero payload, which is no record, and always goes. A write's echo is
// the module's answer byte for byte: once a line has echoed, the first copy
// of a write is taken for its echo and the answer must follow it. Shared by
// the serial link and the web page. Pure: no I/O, no clock.

#include <cstdint>
#include <span>

#include "frames/frames.h"

namespace frames {

class AnswerFilter {
 public:
  enum class Verdict { kAnswer, kOtherCommand, kEcho };

  // `lineEchoes`: a request has come back as it went out on this line before.
  AnswerFilter(const Frame& request, bool lineEchoes);

  // The verdict on the next whole frame found, its checksum not yet judged.
  Verdict Judge(std::span<const std::uint8_t> frame);

 private:
  bool IsRead() const;

  Frame m_request;
  bool m_echoDue;
};

}  // namespace frames
