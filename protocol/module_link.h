#pragma once
// The request/answer link to one module: the port opened exclusively through
// CXSerial, as the window opens it; one request at a time, its answer
// recognised by its length byte, so that every record the module can hold is
// read, and matched to its request, so that nothing else the line brings
// passes for it. Or no request at all: the frames the line brings, and the
// bytes between them, as they come (a line monitor).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "frames/response_reader.h"
#include "platform/line_settings.h"
#include "serial/CXSerial.h"

namespace protocol {

using platform::LineSetting;

// A module's answer to a request.
struct Answer {
  std::vector<std::uint8_t> frame;  // sync to LF
  std::uint8_t command = 0;
  Payload payload{};
};

class ModuleLink final : public CXSerial {
 public:
  using Clock = std::chrono::steady_clock;

  // How an exchange ended.
  enum class Outcome {
    kAnswered,    // the answer came
    kNoAnswer,    // none within the timeout
    kBadAnswer,   // a bad checksum, or a malformed answer
    kSendFailed,  // the request could not be sent
    kHungUp,      // the line hung up: no answer can come
    kStopped,     // a stop request had come (nothing sent), or ended the wait for the answer
  };
  struct Exchanged {
    Outcome outcome = Outcome::kNoAnswer;
    Answer answer;    // with kAnswered
    std::string why;  // otherwise, but kStopped: "COM5: no answer within 300 ms"
    // The request went out whole: whatever followed, the module may have
    // acted on it.
    bool sent = false;
  };

  // What Receive heard.
  struct Heard {
    // The bytes before `frame` that belong to no frame; without a frame,
    // those that no frame can hold any more (the start of one still coming
    // is kept for the next call, unless the line has hung up).
    std::vector<std::uint8_t> between;
    // The next whole frame, of any command, its checksum judged.
    std::optional<ResponseReader::Found> frame;
    bool hungUp = false;      // the line hung up: nothing more comes
    std::size_t dropped = 0;  // bytes beyond kHeldBytes, dropped unread
  };

  // How many stop requests have come so far.
  using StopRequests = std::function<unsigned()>;

  // `name` is the port as its user named it, for messages. `stopRequests`,
  // when given, is asked before each request goes out and, while an answer
  // is awaited, every kStopLook.
  ModuleLink(std::string name, std::chrono::milliseconds timeout, StopRequests stopRequests = {});
  ~ModuleLink();  // closes the port before anything of this class goes

  // Opens COM<number>, or the device at `path`, at `line`; false, with the
  // system's reason in LastErrorText(), when it cannot.
  // Whatever arrived before is forgotten.
  [[nodiscard]] bool Open(std::uint32_t number, const LineSetting& line);
  [[nodiscard]] bool OpenDevice(const std::string& path, const LineSetting& line);

  // Sends `request` and waits for its answer: a frame whose CR LF sits where
  // its length byte says, with the request's command byte, a matching
  // checksum and a 14-byte payload. What arrived before the request went
  // out is no answer to it. Passed over until the timeout: frames of
  // another command (a late answer to an earlier request of the other kind
  // among them) and the line's echo of the request (a loopback plug, an
  // RS-485 adapter that hears itself). A read's echo is told by its
  // all-zero payload, which is no record. A write's echo is the module's
  // answer byte for byte: once a line has echoed, the first copy of a
  // write is taken for its echo and the answer must follow it. (A late
  // repeat of an earlier answer of the same kind cannot be told from an
  // answer by its bytes.) kNoAnswer when no answer comes within the
  // timeout, saying so when the line echoes; kBadAnswer for a bad checksum
  // or a malformed answer; kSendFailed or kHungUp when sending fails or the
  // line hangs up, at once; kStopped, without sending, once a stop request
  // has come. A stop request while the answer is awaited ends the wait
  // (kStopped, `sent`): at once, or `afterStop` later unless another comes
  // first (an answer worth having, a write's echo, may be on the line).
  // Sending counts in the timeout. Whatever arrives, the wait ends at the
  // timeout and what is kept of it stays bounded.
  [[nodiscard]] Exchanged Exchange(const Frame& request,
                                   std::chrono::milliseconds afterStop = std::chrono::milliseconds(0));

  // How soon a wait for an answer sees a stop request.
  static constexpr std::chrono::milliseconds kStopLook{20};

  // Sends nothing and waits for the next whole frame the line brings, until
  // `deadline`, the line hangs up, or kHeldBytes bytes that belong to no
  // frame are held. Bytes not looked at yet, and a frame still coming, wait
  // for the next call; an Exchange starts afresh.
  [[nodiscard]] Heard Receive(Clock::time_point deadline);

  // What went over the line, for a trace of it: every request as it went
  // out, and what arrived, cut into whole frames and the bytes between them
  // as Receive cuts it.
  struct Traffic {
    enum class Kind {
      kSent,     // `bytes`: a request, sent whole
      kFrame,    // `bytes`: a whole frame received, its checksum not judged
      kBytes,    // `bytes`: received bytes that belong to no frame
      kDropped,  // `dropped` received bytes beyond kHeldBytes, dropped unread
      kLine,     // the port was opened, or set, at Line()
    };
    Kind kind = Kind::kBytes;
    std::span<const std::uint8_t> bytes;
    std::size_t dropped = 0;
  };
  using TrafficObserver = std::function<void(const Traffic&)>;
  // From now on `observer` is told of the traffic, on the thread that calls
  // Open, SetLine, Exchange, Receive or the destructor, in the order it went:
  // received bytes once they are taken to be looked at (those still arriving
  // when an exchange ends, when the next starts or the link closes). It must
  // not send or receive through the link.
  void SetTrafficObserver(TrafficObserver observer);

  // An exchange has taken an answer on this link: the module is there.
  bool Answered() const { return m_answered; }

  // How long Exchange waits for an answer from now on.
  void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
  std::chrono::milliseconds Timeout() const { return m_timeout; }

  // Sets the PC side to `setting`; false, with the system's reason in
  // LastErrorText(), when the port refuses.
  [[nodiscard]] bool SetLine(const LineSetting& setting);
  // The PC side's setting now.
  const LineSetting& Line() const { return m_line; }

  // The port as given, for messages.
  const std::string& Name() const { return m_name; }

  void OnReceiveChar(std::uint8_t b) override;

  // Received bytes held for Exchange and Receive at most. Beyond that they
  // are dropped and counted: a line that sends faster than they can be
  // looked at sends no answer, and memory stays flat.
  static constexpr std::size_t kHeldBytes = 64 * 1024;

  // Finds frames in the bytes looked at: Exchange's search the answer to its
  // request, Receive's watch any frame.
  class FrameSearch;

 private:
  class FrameWatch;

  // What arrived since the last take: the bytes, and how many were dropped.
  struct Received {
    std::vector<std::uint8_t> bytes;
    std::size_t dropped = 0;
    bool hungUp = false;  // the line hung up after these bytes: no more come
  };
  // How a look at what arrives ended, when `search` found nothing.
  struct Looked {
    std::size_t dropped = 0;
    bool hungUp = false;
    bool stopped = false;  // a stop request ended it
  };
  class StopCut;

  // Waits until bytes have arrived, the line has hung up or `deadline` has
  // passed, then takes them.
  Received TakeReceived(Clock::time_point deadline);
  // Hands what arrives to `search` until it is done, the line hangs up,
  // `deadline` passes or `stop`, when given, cuts the wait short. Bytes
  // taken and not looked at stay in m_unlooked.
  Looked LookUntil(Clock::time_point deadline, FrameSearch& search, StopCut* stop = nullptr);
  std::span<const std::uint8_t> Unlooked() const;
  // Exchange's wait for the answer to `request`, sent.
  Exchanged AwaitAnswer(const Frame& request, Clock::time_point deadline,
                        std::chrono::milliseconds afterStop);
  // Drops what arrived so far, looked at or not: what came before a
  // request is no answer to it.
  void ForgetReceived();
  // Tells the observer, if any, of `bytes` taken and `dropped` bytes lost.
  void TraceReceived(std::span<const std::uint8_t> bytes, std::size_t dropped);
  // Tells the observer of the bytes still held for a frame that may come:
  // none will, the link starts afresh.
  void FlushTrace();
  void Trace(Traffic::Kind kind, std::span<const std::uint8_t> bytes = {}, std::size_t dropped = 0);
  // Ends a wait: nothing more can come on a line that has hung up.
  void OnHangUp() override;

  // Every change of the line goes through Open and SetLine, so that Line()
  // tells it.
  using CXSerial::Config;
  using CXSerial::SetParams;

  std::string m_name;
  std::chrono::milliseconds m_timeout;
  StopRequests m_stopRequests;
  LineSetting m_line;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<std::uint8_t> m_received;  // guarded by m_lock; taken by TakeReceived
  std::size_t m_dropped = 0;             // guarded by m_lock; bytes beyond kHeldBytes
  std::vector<std::uint8_t> m_unlooked;  // taken, from m_unlookedFrom on not looked at yet
  std::size_t m_unlookedFrom = 0;
  std::unique_ptr<FrameWatch> m_watch;  // Receive's, between calls
  TrafficObserver m_observer;
  std::unique_ptr<FrameWatch> m_traceWatch;  // cuts what arrives for m_observer
  bool m_answered = false;
  bool m_lineEchoes = false;  // a request has come back as it went out
};

}  // namespace protocol
