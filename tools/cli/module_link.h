#pragma once
// The line to one module: the port opened exclusively through CXSerial, as
// the window opens it, one request at a time, and its answer recognised by
// its length byte, so that every record the module can hold is read.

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
  std::int32_t baud = 9600;
  std::int32_t parity = 0;  // 0 none, 1 odd, 2 even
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
  // its length byte says, with a matching checksum and a 14-byte payload.
  // Failure(kNoAnswer) when none comes within the timeout, (kBadAnswer) for
  // a bad checksum or a malformed answer, (kPortFailed) when sending fails,
  // (kInterrupted) without sending once a stop request has come.
  Answer Exchange(const Frame& request);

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

 private:
  // Every change of the line goes through SetLine, so that Line() tells it.
  using CXSerial::Config;
  using CXSerial::SetParams;

  std::string m_name;
  std::chrono::milliseconds m_timeout;
  LineSetting m_line;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<std::uint8_t> m_received;  // guarded by m_lock; taken by Exchange
};

}  // namespace cli
