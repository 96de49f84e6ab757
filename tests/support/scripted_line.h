#pragma once
// A hostile or broken module for end-to-end tests: a pseudo-terminal
// published as COM<n> whose far end a script drives on its own thread while
// the test runs the program under test (a blocking child process, say)
// against COM<n>. The script reads what the port sends and answers with
// whatever bytes it likes: an echo, a flood, a frame of another command, a
// late duplicate, silence, or a hang-up.
//
//   auto line = test_support::ScriptedLine::Open(portDirectory);
//   line->Run([](test_support::FarEnd& far) {
//     far.ForEachRequest([&](const Frame& request) { far.Send(request); });  // an echo
//   });
//   ... run vesk7t-cli -p line->Name() ...
//   line->Stop();  // or let it go: its destructor stops the script first

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "frames/frames.h"
#include "platform/linux/pseudo_terminal.h"
#include "tools/module_model/request_finder.h"

namespace test_support {

// The far end as the script sees it, on the script's own thread. Every wait
// ends early once the test stops the script.
class FarEnd {
 public:
  static constexpr std::chrono::milliseconds kPatience{5000};

  // The next whole request (read or write) the port sent, waiting up to
  // `within`; nullopt when none came in time or the script is to stop.
  // Bytes around requests that form none are kept in Heard() only.
  std::optional<Frame> NextRequest(std::chrono::milliseconds within = kPatience);

  // Calls `answer` with every request the port sends, until the script is
  // to stop.
  void ForEachRequest(const std::function<void(const Frame&)>& answer);

  // Whatever the port sent, waiting up to `within` for the first byte; empty
  // when nothing came or the script is to stop. Bytes taken here are not
  // searched for requests.
  std::vector<std::uint8_t> Read(std::chrono::milliseconds within = kPatience);

  // Sends `bytes`; false when the line took not all of them within
  // `within`, the far end has hung up, or the script is to stop.
  bool Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds within = kPatience);

  // Sends `byte` again and again, as fast as the line takes it, until the
  // script is to stop or the far end hangs up; returns how many were sent.
  std::uint64_t Flood(std::uint8_t byte);

  // Waits `duration`; false when the script is to stop first.
  bool Pause(std::chrono::milliseconds duration);

  // Closes the far end, as a pulled adapter would: the port sees a hang-up.
  // Reading and sending fail from then on.
  void HangUp();

  // True once the test has asked the script to end.
  bool Stopping() const { return m_stop.load(); }

  // The terminal itself, for what the calls above do not offer (line
  // settings the port chose, flow control, ...).
  platform::PseudoTerminal& Terminal() { return *m_terminal; }

 private:
  friend class ScriptedLine;
  explicit FarEnd(std::unique_ptr<platform::PseudoTerminal> terminal);
  // Keeps the line usable by the next opener (an exclusive flag left by a
  // killed one is cleared), then waits up to `slice` for the stop.
  bool Tend(std::chrono::milliseconds slice);
  // Reads what waits, without waiting; appended to the record of what was heard.
  std::vector<std::uint8_t> ReadWaiting();

  std::unique_ptr<platform::PseudoTerminal> m_terminal;
  bool m_hungUp = false;
  module_model::RequestFinder m_finder;
  std::deque<Frame> m_requests;  // found, not yet taken
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::condition_variable m_stopAsked;
  std::vector<std::uint8_t> m_heard;  // guarded by m_lock
};

// The line: the far end published as COM<n>, and the script's thread.
class ScriptedLine {
 public:
  using Script = std::function<void(FarEnd&)>;

  // A new line published as COM<number> in `portDirectory` (the first free
  // number from COM200 when none is given); null, with the reason in
  // `why`, when it cannot be made.
  static std::unique_ptr<ScriptedLine> Open(const std::string& portDirectory, std::string& why,
                                            std::optional<std::uint32_t> number = std::nullopt);

  ~ScriptedLine();  // Stop(), then unpublishes and hangs up
  ScriptedLine(const ScriptedLine&) = delete;
  ScriptedLine& operator=(const ScriptedLine&) = delete;

  // Starts `script` on the line's own thread (once). When the script
  // returns, the line stays up, silent, until the line goes.
  void Run(Script script);

  // Asks the script to end (every wait of the far end ends early) and waits
  // for its thread. The line stays published.
  void Stop();

  // Suspends the device's output, as a peer's XOFF does, until the line
  // goes: what the port writes then goes nowhere, and a write that needs
  // room waits. Call it before the port is opened. False, with the
  // system's reason in `why`, when it cannot be done.
  bool SuspendPortOutput(std::string& why);

  std::uint32_t Number() const { return m_number; }
  std::string Name() const { return "COM" + std::to_string(m_number); }
  const std::string& Device() const { return m_device; }

  // Every byte the port sent that the script read, in order.
  std::vector<std::uint8_t> Heard() const;

 private:
  explicit ScriptedLine(std::unique_ptr<platform::PseudoTerminal> terminal);

  std::unique_ptr<FarEnd> m_far;
  std::uint32_t m_number = 0;
  std::string m_device;
  std::thread m_thread;
};

// What the module answers to `request`, as it does: a read with the record
// it holds, a write by keeping the written record and answering with it.
Frame AnswerAsTheModule(const Frame& request, Payload& held);

// A module that holds the window's defaults and answers as it does until the
// first request of `command` (with `answerIt`, the request after it), and
// from that request on fails `how`: answers nothing, or hangs up as an
// adapter pulled at that moment.
enum class Failing { kSilent, kHangUp };
ScriptedLine::Script FailsAt(std::uint8_t command, Failing how, bool answerIt = false);

// Scripts for lines that hear themselves. Loopback: every byte sent comes
// straight back, and nothing else (a loopback plug). EchoThenModule: an
// adapter that hears its own sending (RS-485 with echo), and a module that
// holds the window's defaults.
void Loopback(FarEnd& far);
void EchoThenModule(FarEnd& far);

}  // namespace test_support
