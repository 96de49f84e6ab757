#pragma once
// The line to one module: the port opened exclusively through CXSerial, as
// the window opens it, one request at a time, and its answer recognised by
// its length byte, so that every record the module can hold is read, and
// matched to its request, so that nothing else the line brings passes for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "frames/frames.h"
#include "serial/CXSerial.h"
#include "tools/cli/line_setting.h"
#include "tools/cli/port_argument.h"

namespace cli {

// The PC side of the line.
struct LineOptions {
  std::string port;  // as given to -p/--port
  LineSetting setting;
  std::chrono::milliseconds timeout{1000};
};

struct Answer {
  std::vector<std::uint8_t> frame;  // sync to LF
  std::uint8_t command = 0;
  Payload payload{};
};

class ModuleLink final : public CXSerial {
 public:
  // Opens the port; Failure(kPortFailed) with the system's reason when it cannot.
  ModuleLink(const PortArgument& port, const LineOptions& line);
  ~ModuleLink();  // closes the port before anything of this class goes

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
  // answer by its bytes.) Failure(kNoAnswer) when no answer comes within
  // the timeout, saying so when the line echoes; (kBadAnswer) for a bad
  // checksum or a malformed answer; (kPortFailed) when sending fails or the
  // line hangs up, at once; (kInterrupted) without sending once a stop
  // request has come. Sending counts in the timeout. Whatever arrives, the
  // wait ends at the timeout and what is kept of it stays bounded.
  Answer Exchange(const Frame& request);

  // An exchange has taken an answer on this link: the module is there.
  bool Answered() const { return m_answered; }

  // How long Exchange waits for an answer from now on.
  void SetTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
  std::chrono::milliseconds Timeout() const { return m_timeout; }

  // Sets the PC side to `setting`; Failure(kPortFailed) when the port refuses.
  void SetLine(const LineSetting& setting);
  // The PC side's setting now.
  const LineSetting& Line() const { return m_line; }

  // The port as given, for messages.
  const std::string& Name() const { return m_name; }

  void OnReceiveChar(std::uint8_t b) override;

  // Received bytes held for Exchange at most. Beyond that they are dropped
  // and counted: a line that sends faster than they can be looked at sends
  // no answer, and memory stays flat.
  static constexpr std::size_t kHeldBytes = 64 * 1024;

 private:
  // What arrived since the last take: the bytes, and how many were dropped.
  struct Received {
    std::vector<std::uint8_t> bytes;
    std::size_t dropped = 0;
    bool hungUp = false;  // the line hung up after these bytes: no more come
  };
  // Waits until bytes have arrived, the line has hung up or `deadline` has
  // passed, then takes them.
  Received TakeReceived(std::chrono::steady_clock::time_point deadline);
  // Ends Exchange's wait: no answer can come on a line that has hung up.
  void OnHangUp() override;

  // Every change of the line goes through SetLine, so that Line() tells it.
  using CXSerial::Config;
  using CXSerial::SetParams;

  std::string m_name;
  std::chrono::milliseconds m_timeout;
  LineSetting m_line;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<std::uint8_t> m_received;  // guarded by m_lock; taken by Exchange
  std::size_t m_dropped = 0;             // guarded by m_lock; bytes beyond kHeldBytes
  bool m_answered = false;
  bool m_lineEchoes = false;  // a request has come back as it went out
};

}  // namespace cli
