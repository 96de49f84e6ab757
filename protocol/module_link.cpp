#include "protocol/module_link.h"

#include "frames/answer_filter.h"
#include "frames/fields.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "frames/frame_layout.h"
#include "frames/hex_text.h"

namespace protocol {

class ModuleLink::FrameSearch {
 public:
  virtual ~FrameSearch() = default;
  // Looks at `bytes` in order until it is done; how many it looked at.
  virtual std::size_t Look(std::span<const std::uint8_t> bytes) = 0;
  // It has found what it looks for, or holds all it may: the wait ends.
  virtual bool Done() const = 0;
};

namespace {

using Clock = ModuleLink::Clock;
using Found = ResponseReader::Found;
using Outcome = ModuleLink::Outcome;

// Received bytes quoted in a message, at most.
constexpr std::size_t kBytesShown = 300;
// Bytes looked at between two looks at the clock: a flood, which the reader
// takes far slower than the line brings it, must not hold the wait past its
// end.
constexpr std::size_t kBytesBetweenClockLooks = 4096;

std::string Counted(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

ModuleLink::Exchanged Failed(Outcome outcome, std::string why) {
  ModuleLink::Exchanged failed;
  failed.outcome = outcome;
  failed.why = std::move(why);
  return failed;
}

ModuleLink::Exchanged LineHungUp(const std::string& port) {
  return Failed(Outcome::kHungUp, port + ": the device hung up");
}

// The search for the answer to one request in what the line brings, and what
// was passed over on the way, for the message when no answer comes.
class AnswerSearch final : public ModuleLink::FrameSearch {
 public:
  AnswerSearch(const Frame& request, bool lineEchoes)
      : m_request(request), m_filter(request, lineEchoes) {}

  std::size_t Look(std::span<const std::uint8_t> bytes) override {
    std::size_t looked = 0;
    while (!m_found && looked < bytes.size()) {
      const std::uint8_t b = bytes[looked++];
      if (m_seen.size() < kBytesShown) m_seen.push_back(b);
      std::optional<Found> found = m_reader.Push(b);
      if (found && IsAnswer(*found)) m_found = std::move(found);
    }
    return looked;
  }
  bool Done() const override { return m_found.has_value(); }

  // The answer, once found (its checksum and length not yet judged).
  std::optional<Found>& Answer() { return m_found; }
  std::size_t Echoes() const { return m_echoes; }

  // Why no answer came within `timeout`, `dropped` bytes not looked at.
  ModuleLink::Exchanged NoAnswer(const std::string& port, std::chrono::milliseconds timeout,
                                 std::size_t dropped) const {
    const std::string within = " within " + std::to_string(timeout.count()) + " ms";
    const std::size_t received = m_reader.BytesPushed() + dropped;
    if (received == 0) return Failed(Outcome::kNoAnswer, port + ": no answer" + within);
    if (m_echoes > 0 || m_foreign > 0) {
      std::string why;
      if (m_echoes > 0) why = "the line echoes what is sent";
      if (m_foreign > 0) {
        if (!why.empty()) why += "; ";
        why += Counted(m_foreign, "frame", "frames") + " with another command than the request's (" +
               HexText({&m_request[frames::kOffsetCommand], 1}) + ") came" +
               (m_foreign == 1 ? ": " : ", the first: ") + HexText(m_firstForeign);
      }
      return Failed(Outcome::kNoAnswer, port + ": no answer" + within + ": " + why);
    }
    const std::string receivedText =
        "received " + Counted(received, "byte", "bytes") +
        (dropped > 0 ? " (" + std::to_string(dropped) + " of them dropped unread)" : "") + ": " +
        HexText(m_seen);
    if (m_reader.RejectionCount() > 0) {
      const ResponseReader::Rejected& first = m_reader.RejectedStarts().front();
      const std::size_t more = m_reader.RejectionCount() - 1;
      return Failed(
          Outcome::kBadAnswer,
          port + ": a malformed answer: the frame at byte " + std::to_string(first.start) +
              " is none: " + first.why +
              (more > 0 ? " (and so were " + Counted(more, "later start", "later starts") + ")" : "") +
              "; " + receivedText);
    }
    return Failed(Outcome::kNoAnswer, port + ": no whole answer" + within + "; " + receivedText);
  }

 private:
  // See frames::AnswerFilter; what it passes over is counted for the message.
  bool IsAnswer(const Found& found) {
    switch (m_filter.Judge(found.bytes)) {
      case frames::AnswerFilter::Verdict::kOtherCommand:
        if (m_foreign++ == 0) m_firstForeign = found.bytes;
        return false;
      case frames::AnswerFilter::Verdict::kEcho:
        ++m_echoes;
        return false;
      case frames::AnswerFilter::Verdict::kAnswer:
        break;
    }
    return true;
  }

  const Frame& m_request;
  frames::AnswerFilter m_filter;
  ResponseReader m_reader;
  std::optional<Found> m_found;
  std::vector<std::uint8_t> m_seen;  // the first kBytesShown bytes, for messages
  std::size_t m_echoes = 0;
  std::size_t m_foreign = 0;
  std::vector<std::uint8_t> m_firstForeign;
};

}  // namespace

// Receive's search, kept between calls: every frame, and the bytes since the
// last one, so that those between two frames are told apart from a frame
// still coming.
class ModuleLink::FrameWatch final : public FrameSearch {
 public:
  std::size_t Look(std::span<const std::uint8_t> bytes) override {
    std::size_t looked = 0;
    while (!Done() && looked < bytes.size()) {
      const std::uint8_t b = bytes[looked++];
      m_open.push_back(b);
      m_frame = m_reader.Push(b);
    }
    return looked;
  }
  // A frame, or as many bytes since the last frame as are held at most.
  bool Done() const override { return m_frame.has_value() || m_open.size() >= kHeldBytes; }

  // Fills `heard` with the frame found, if any, and the bytes before it that
  // belong to no frame; without a frame, with those that no frame can hold
  // any more, or, once `hungUp`, with every byte since the last frame.
  void Take(Heard& heard, bool hungUp) {
    std::size_t settled = m_reader.FirstOpenByte();
    if (hungUp) settled = m_reader.BytesPushed();
    if (m_frame) settled = m_frame->start;
    const auto cut = m_open.begin() + static_cast<std::ptrdiff_t>(settled - m_openFrom);
    heard.between.assign(m_open.begin(), cut);
    if (m_frame) {
      heard.frame = std::exchange(m_frame, std::nullopt);
      m_open.clear();
      m_openFrom = m_reader.BytesPushed();
    } else {
      m_open.erase(m_open.begin(), cut);
      m_openFrom = settled;
    }
  }

 private:
  ResponseReader m_reader;
  std::optional<Found> m_frame;      // found, not yet taken
  std::vector<std::uint8_t> m_open;  // the bytes since the last frame, from offset m_openFrom on
  std::size_t m_openFrom = 0;
};

// The end of a wait for an answer as stop requests bring it forward: the
// first to `afterStop` from when it was seen, the next to at once.
class ModuleLink::StopCut {
 public:
  StopCut(const StopRequests& stopRequests, std::chrono::milliseconds afterStop)
      : m_stopRequests(stopRequests), m_afterStop(afterStop) {}

  // `deadline`, brought forward by the stop requests that have come.
  Clock::time_point End(Clock::time_point deadline) {
    if (!m_stopRequests) return deadline;
    const unsigned come = m_stopRequests();
    if (come == 0) return deadline;
    if (!m_firstSeen) m_firstSeen = Clock::now();
    return std::min(deadline, come == 1 ? *m_firstSeen + m_afterStop : *m_firstSeen);
  }
  // Until when one sleep may last: a stop request sets no event to wake it.
  Clock::time_point Wake(Clock::time_point deadline) const {
    if (!m_stopRequests) return deadline;
    return std::min(deadline, Clock::now() + kStopLook);
  }
  bool Stopped() const { return m_firstSeen.has_value(); }

 private:
  const StopRequests& m_stopRequests;
  std::chrono::milliseconds m_afterStop;
  std::optional<Clock::time_point> m_firstSeen;
};

ModuleLink::ModuleLink(std::string name, std::chrono::milliseconds timeout, StopRequests stopRequests)
    : m_name(std::move(name)),
      m_timeout(timeout),
      m_stopRequests(std::move(stopRequests)),
      m_watch(std::make_unique<FrameWatch>()) {}

ModuleLink::~ModuleLink() {
  Close();
  if (!m_observer) return;
  ForgetReceived();  // what arrived and was not taken yet, for the trace
}

void ModuleLink::SetTrafficObserver(TrafficObserver observer) {
  m_observer = std::move(observer);
  m_traceWatch = std::make_unique<FrameWatch>();
}

void ModuleLink::Trace(Traffic::Kind kind, std::span<const std::uint8_t> bytes, std::size_t dropped) {
  if (m_observer) m_observer(Traffic{kind, bytes, dropped});
}

void ModuleLink::TraceReceived(std::span<const std::uint8_t> bytes, std::size_t dropped) {
  if (!m_observer) return;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t looked = m_traceWatch->Look(bytes.subspan(at));
    at += looked;
    Heard heard;
    m_traceWatch->Take(heard, false);
    if (!heard.between.empty()) Trace(Traffic::Kind::kBytes, heard.between);
    if (heard.frame) Trace(Traffic::Kind::kFrame, heard.frame->bytes);
    if (looked == 0 && heard.between.empty() && !heard.frame) FlushTrace();  // cannot happen; no hang
  }
  if (dropped > 0) Trace(Traffic::Kind::kDropped, {}, dropped);
}

void ModuleLink::FlushTrace() {
  if (!m_observer) return;
  Heard heard;
  m_traceWatch->Take(heard, true);
  if (!heard.between.empty()) Trace(Traffic::Kind::kBytes, heard.between);
  m_traceWatch = std::make_unique<FrameWatch>();
}

bool ModuleLink::Open(std::uint32_t number, const LineSetting& line) {
  Close();  // the receive thread has ended: nothing of the old port comes after this
  ForgetReceived();
  if (CXSerial::Open(number, line.baud, platform::ParityCode(line.parity)) == 0) return false;
  m_line = line;
  Trace(Traffic::Kind::kLine);
  return true;
}

bool ModuleLink::OpenDevice(const std::string& path, const LineSetting& line) {
  Close();
  ForgetReceived();
  if (CXSerial::OpenDevice(path, line.baud, platform::ParityCode(line.parity)) == 0) return false;
  m_line = line;
  Trace(Traffic::Kind::kLine);
  return true;
}

bool ModuleLink::SetLine(const LineSetting& setting) {
  if (SetParams(setting.baud, platform::ParityCode(setting.parity)) == 0) return false;
  m_line = setting;
  Trace(Traffic::Kind::kLine);
  return true;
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

std::span<const std::uint8_t> ModuleLink::Unlooked() const {
  return std::span(m_unlooked).subspan(m_unlookedFrom);
}

void ModuleLink::ForgetReceived() {
  std::vector<std::uint8_t> untaken;
  std::size_t dropped = 0;
  {
    std::lock_guard guard(m_lock);
    untaken.swap(m_received);
    dropped = std::exchange(m_dropped, 0);
  }
  TraceReceived(untaken, dropped);
  FlushTrace();
  m_unlooked.clear();
  m_unlookedFrom = 0;
  m_watch = std::make_unique<FrameWatch>();
}

ModuleLink::Looked ModuleLink::LookUntil(Clock::time_point deadline, FrameSearch& search, StopCut* stop) {
  Looked looked;
  bool hungUp = false;
  while (!search.Done()) {
    if (Unlooked().empty()) {
      if (stop != nullptr) deadline = stop->End(deadline);
      if (Clock::now() >= deadline) break;
      Received received = TakeReceived(stop != nullptr ? stop->Wake(deadline) : deadline);
      TraceReceived(received.bytes, received.dropped);
      looked.dropped += received.dropped;
      m_unlooked = std::move(received.bytes);
      m_unlookedFrom = 0;
      hungUp = received.hungUp;
    }
    while (!search.Done() && !Unlooked().empty()) {
      const std::span<const std::uint8_t> rest = Unlooked();
      m_unlookedFrom += search.Look(rest.first(std::min(rest.size(), kBytesBetweenClockLooks)));
      if (Clock::now() >= deadline) break;
    }
    if (search.Done()) break;
    if (hungUp) {
      looked.hungUp = true;
      break;
    }
    if (!Unlooked().empty()) break;  // the time is up before they were looked at
  }
  looked.stopped = !search.Done() && !looked.hungUp && stop != nullptr && stop->Stopped();
  return looked;
}

ModuleLink::Exchanged ModuleLink::Exchange(const Frame& request, std::chrono::milliseconds afterStop) {
  if (m_stopRequests && m_stopRequests() > 0) return Failed(Outcome::kStopped, {});
  ForgetReceived();
  const auto deadline = Clock::now() + m_timeout;
  if (WriteWithin(request.data(), static_cast<std::uint32_t>(request.size()), m_timeout) == 0) {
    if (HungUp()) return LineHungUp(m_name);
    return Failed(Outcome::kSendFailed, "cannot send the request: " + LastErrorText());
  }
  Trace(Traffic::Kind::kSent, request);
  Exchanged exchanged = AwaitAnswer(request, deadline, afterStop);
  exchanged.sent = true;
  return exchanged;
}

ModuleLink::Exchanged ModuleLink::AwaitAnswer(const Frame& request, Clock::time_point deadline,
                                              std::chrono::milliseconds afterStop) {
  AnswerSearch search(request, m_lineEchoes);
  StopCut stop(m_stopRequests, afterStop);
  const Looked looked = LookUntil(deadline, search, &stop);
  if (looked.hungUp) return LineHungUp(m_name);
  m_lineEchoes = m_lineEchoes || search.Echoes() > 0;
  std::optional<Found>& found = search.Answer();
  if (!found && looked.stopped) return Failed(Outcome::kStopped, {});
  if (!found) return search.NoAnswer(m_name, m_timeout, looked.dropped + Unlooked().size());

  if (!found->checksumMatches) {
    return Failed(Outcome::kBadAnswer,
                  m_name + ": the answer's checksum does not match: " + HexText(found->bytes) +
                      " (bytes garbled on the line: try again; if it keeps happening, check the "
                      "wiring and its ground)");
  }
  if (found->payloadLength() != frames::kPayloadLength) {
    return Failed(Outcome::kBadAnswer,
                  m_name + ": the answer carries " + std::to_string(found->payloadLength()) +
                      " payload bytes, not " + std::to_string(frames::kPayloadLength) + ": " +
                      HexText(found->bytes));
  }
  m_answered = true;
  Exchanged exchanged;
  exchanged.outcome = Outcome::kAnswered;
  Answer& answer = exchanged.answer;
  answer.frame = std::move(found->bytes);
  answer.command = answer.frame[frames::kOffsetCommand];
  answer.payload = frames::PayloadOf(answer.frame);
  return exchanged;
}

ModuleLink::Heard ModuleLink::Receive(Clock::time_point deadline) {
  const Looked looked = LookUntil(deadline, *m_watch);
  Heard heard;
  heard.hungUp = looked.hungUp;
  heard.dropped = looked.dropped;
  m_watch->Take(heard, looked.hungUp);
  return heard;
}

}  // namespace protocol
