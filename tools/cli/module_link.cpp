#include "tools/cli/module_link.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "frames/frame_layout.h"
#include "frames/response_reader.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/hex.h"
#include "tools/cli/interruption.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

// Received bytes quoted in a message, at most.
constexpr std::size_t kBytesShown = 300;
// Bytes looked at between two looks at the clock: a flood, which the reader
// takes far slower than the line brings it, must not hold the wait past its
// end.
constexpr std::size_t kBytesBetweenClockLooks = 4096;

std::string Counted(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The search for the answer to one request in what the line brings, and what
// was passed over on the way, for the message when no answer comes.
class AnswerSearch {
 public:
  AnswerSearch(const Frame& request, bool lineEchoes)
      : m_request(request), m_echoDue(lineEchoes || IsRead()) {}

  // Looks at the next bytes; the answer, once found (its checksum and
  // length not yet judged).
  std::optional<ResponseReader::Found> Look(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
      if (m_seen.size() < kBytesShown) m_seen.push_back(b);
      std::optional<ResponseReader::Found> found = m_reader.Push(b);
      if (found && IsAnswer(*found)) return found;
    }
    return std::nullopt;
  }

  std::size_t Echoes() const { return m_echoes; }

  // Why no answer came within `timeout`, `dropped` bytes not looked at.
  Failure NoAnswer(const std::string& port, std::chrono::milliseconds timeout,
                   std::size_t dropped) const {
    const std::string within = " within " + std::to_string(timeout.count()) + " ms";
    const std::size_t received = m_reader.BytesPushed() + dropped;
    if (received == 0) return Failure(ExitStatus::kNoAnswer, port + ": no answer" + within);
    if (m_echoes > 0 || m_foreign > 0) {
      std::string why;
      if (m_echoes > 0) why = "the line echoes what is sent";
      if (m_foreign > 0) {
        if (!why.empty()) why += "; ";
        why += Counted(m_foreign, "frame", "frames") + " with another command than the request's (" +
               HexText({&m_request[frame::kOffsetCommand], 1}) + ") came" +
               (m_foreign == 1 ? ": " : ", the first: ") + HexText(m_firstForeign);
      }
      return Failure(ExitStatus::kNoAnswer, port + ": no answer" + within + ": " + why);
    }
    const std::string receivedText =
        "received " + Counted(received, "byte", "bytes") +
        (dropped > 0 ? " (" + std::to_string(dropped) + " of them dropped unread)" : "") + ": " +
        HexText(m_seen);
    if (m_reader.RejectionCount() > 0) {
      const ResponseReader::Rejected& first = m_reader.RejectedStarts().front();
      const std::size_t more = m_reader.RejectionCount() - 1;
      return Failure(
          ExitStatus::kBadAnswer,
          port + ": a malformed answer: the frame at byte " + std::to_string(first.start) +
              " is none: " + first.why +
              (more > 0 ? " (and so were " + Counted(more, "later start", "later starts") + ")" : "") +
              "; " + receivedText);
    }
    return Failure(ExitStatus::kNoAnswer, port + ": no whole answer" + within + "; " + receivedText);
  }

 private:
  bool IsRead() const { return m_request[frame::kOffsetCommand] == frame::kCommandRead; }

  // Only a frame of the request's command answers it, and not the line's
  // echo of the request: a read's echo always goes (its all-zero payload is
  // no record), a write's first copy goes on a line known to echo.
  bool IsAnswer(const ResponseReader::Found& found) {
    if (found.bytes[frame::kOffsetCommand] != m_request[frame::kOffsetCommand]) {
      if (m_foreign++ == 0) m_firstForeign = found.bytes;
      return false;
    }
    if (m_echoDue && std::ranges::equal(found.bytes, m_request)) {
      ++m_echoes;
      m_echoDue = IsRead();
      return false;
    }
    return true;
  }

  const Frame& m_request;
  bool m_echoDue;
  ResponseReader m_reader;
  std::vector<std::uint8_t> m_seen;  // the first kBytesShown bytes, for messages
  std::size_t m_echoes = 0;
  std::size_t m_foreign = 0;
  std::vector<std::uint8_t> m_firstForeign;
};

}  // namespace

ModuleLink::ModuleLink(const PortArgument& port, const LineOptions& line)
    : m_name(port.text), m_timeout(line.timeout), m_line{line.baud, line.parity} {
  // From the first port on, a stop request ends the work through the normal path.
  CatchInterruptions();
  const int opened = port.number ? Open(*port.number, line.baud, line.parity)
                                 : OpenDevice(port.path, line.baud, line.parity);
  if (opened == 0) {
    throw Failure(ExitStatus::kPortFailed, "cannot open the port: " + LastErrorText());
  }
}

ModuleLink::~ModuleLink() { Close(); }

void ModuleLink::SetLine(const LineSetting& setting) {
  if (SetParams(setting.baud, setting.parity) == 0) {
    throw Failure(ExitStatus::kPortFailed,
                  m_name + ": cannot set " + SettingText(setting) + ": " + LastErrorText());
  }
  m_line = setting;
}

void ModuleLink::OnReceiveChar(std::uint8_t b) {
  {
    std::lock_guard guard(m_lock);
    if (m_received.size() >= kHeldBytes) {
      ++m_dropped;
      return;
    }
    m_received.push_back(b);
  }
  m_arrived.notify_one();
}

void ModuleLink::OnHangUp() {
  // HungUp() is true already; under the lock, a waiter cannot miss it
  // between its look and its sleep.
  { std::lock_guard guard(m_lock); }
  m_arrived.notify_one();
}

ModuleLink::Received ModuleLink::TakeReceived(Clock::time_point deadline) {
  Received taken;
  std::unique_lock lock(m_lock);
  m_arrived.wait_until(lock, deadline, [this] { return !m_received.empty() || HungUp(); });
  taken.bytes.swap(m_received);
  taken.dropped = std::exchange(m_dropped, 0);
  taken.hungUp = HungUp();
  return taken;
}

Answer ModuleLink::Exchange(const Frame& request) {
  StopIfInterrupted(m_name, "no further request sent");
  {
    // What came before this request is no answer to it.
    std::lock_guard guard(m_lock);
    m_received.clear();
    m_dropped = 0;
  }
  const auto deadline = Clock::now() + m_timeout;
  auto hungUp = [this] { return Failure(ExitStatus::kPortFailed, m_name + ": the device hung up"); };
  if (WriteWithin(request.data(), static_cast<std::uint32_t>(request.size()), m_timeout) == 0) {
    if (HungUp()) throw hungUp();
    throw Failure(ExitStatus::kPortFailed, "cannot send the request: " + LastErrorText());
  }

  AnswerSearch search(request, m_lineEchoes);
  std::size_t dropped = 0;
  std::optional<ResponseReader::Found> found;
  while (!found && Clock::now() < deadline) {
    const Received received = TakeReceived(deadline);
    dropped += received.dropped;
    std::span<const std::uint8_t> rest = received.bytes;
    while (!found && !rest.empty()) {
      const std::size_t n = std::min(rest.size(), kBytesBetweenClockLooks);
      found = search.Look(rest.first(n));
      rest = rest.subspan(n);
      if (!found && Clock::now() >= deadline) {
        dropped += rest.size();  // the time is up before they were looked at
        break;
      }
    }
    if (!found && received.hungUp) throw hungUp();
  }
  m_lineEchoes = m_lineEchoes || search.Echoes() > 0;
  if (!found) throw search.NoAnswer(m_name, m_timeout, dropped);

  if (!found->checksumMatches) {
    throw Failure(ExitStatus::kBadAnswer,
                  m_name + ": the answer's checksum does not match: " + HexText(found->bytes));
  }
  if (found->payloadLength() != frame::kPayloadLength) {
    throw Failure(ExitStatus::kBadAnswer,
                  m_name + ": the answer carries " + std::to_string(found->payloadLength()) +
                      " payload bytes, not " + std::to_string(frame::kPayloadLength) + ": " +
                      HexText(found->bytes));
  }
  m_answered = true;
  Answer answer;
  answer.frame = std::move(found->bytes);
  answer.command = answer.frame[frame::kOffsetCommand];
  answer.payload = frame::PayloadOf(answer.frame);
  return answer;
}

}  // namespace cli
