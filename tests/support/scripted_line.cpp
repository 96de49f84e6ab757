/*
 * Plays the far side of a published pseudo-terminal on its own thread. ScriptedLine opens and
 * publishes the terminal, hands it to a FarEnd, and Run gives that FarEnd to a script, then keeps
 * the line up until Stop. FarEnd waits only in short slices on a condition variable, so a stop set
 * under m_lock ends its waits. Every byte it reads is also kept in m_heard, which Heard copies
 * from the test's thread. AnswerAsTheModule and the scripts below answer requests the way the
 * module does.
 */
#include "tests/support/scripted_line.h"

#include <algorithm>

#include "frames/default_settings.h"
#include "frames/fields.h"
#include "frames/frame_layout.h"
#include "tests/support/suspended_output.h"

namespace test_support {

namespace {

// How long one wait of the far end lasts before it looks at the stop again.
constexpr std::chrono::milliseconds kSlice{10};

using Clock = std::chrono::steady_clock;

}  // namespace

FarEnd::FarEnd(std::unique_ptr<platform::PseudoTerminal> terminal) : m_terminal(std::move(terminal)) {}

bool FarEnd::Tend(std::chrono::milliseconds slice) {
  // After HangUp the terminal is no longer touched, and only the wait remains.
  if (!m_hungUp) m_terminal->TakeWatchEvents();
  std::unique_lock lock(m_lock);
  // The predicate also catches a stop set before the wait began. The result is false only when a
  // stop was asked; a plain timeout gives true.
  return !m_stopAsked.wait_for(lock, slice, [this] { return m_stop.load(); });
}

std::vector<std::uint8_t> FarEnd::ReadWaiting() {
  std::vector<std::uint8_t> got;
  if (m_hungUp) return got;
  std::uint8_t buffer[4096];
  // Reads in 4096-byte pieces until nothing is left or a read fails, so one call takes everything
  // that is waiting.
  for (;;) {
    const platform::Result<std::size_t> read = m_terminal->ReadAvailable(buffer);
    if (!read.ok() || read.value == 0) break;
    got.insert(got.end(), buffer, buffer + read.value);
  }
  // The lock covers only the append to m_heard, so Heard never waits on terminal reads.
  std::lock_guard guard(m_lock);
  m_heard.insert(m_heard.end(), got.begin(), got.end());
  return got;
}

std::optional<Frame> FarEnd::NextRequest(std::chrono::milliseconds within) {
  const auto deadline = Clock::now() + within;
  for (;;) {
    // One Feed can find several frames, so frames already found are handed out first, one per
    // call.
    if (!m_requests.empty()) {
      const Frame request = m_requests.front();
      m_requests.pop_front();
      return request;
    }
    const std::vector<std::uint8_t> got = ReadWaiting();
    for (const Frame& request : m_finder.Feed(got)) m_requests.push_back(request);
    if (!m_requests.empty()) continue;
    // The deadline is checked after a read, so a zero `within` still reads once. Stop, the
    // deadline or a stopped wait all give nullopt.
    if (Stopping() || Clock::now() >= deadline || !Tend(kSlice)) return std::nullopt;
  }
}

void FarEnd::ForEachRequest(const std::function<void(const Frame&)>& answer) {
  while (!Stopping()) {
    // An empty result just loops again. Only Stopping ends the loop.
    if (const std::optional<Frame> request = NextRequest()) answer(*request);
  }
}

std::vector<std::uint8_t> FarEnd::Read(std::chrono::milliseconds within) {
  const auto deadline = Clock::now() + within;
  for (;;) {
    std::vector<std::uint8_t> got = ReadWaiting();
    if (!got.empty()) return got;
    if (Stopping() || Clock::now() >= deadline || !Tend(kSlice)) return got;
  }
}

// Partial writes move the span forward: of 10 bytes with 4 accepted, the next round writes the
// other 6. The result is false on hang-up, stop, write error, or a deadline reached with bytes
// left.
bool FarEnd::Send(std::span<const std::uint8_t> bytes, std::chrono::milliseconds within) {
  const auto deadline = Clock::now() + within;
  while (!bytes.empty()) {
    if (m_hungUp || Stopping()) return false;
    const platform::Result<std::size_t> put = m_terminal->WriteAvailable(bytes);
    if (!put.ok()) return false;
    bytes = bytes.subspan(put.value);
    if (bytes.empty()) break;
    if (Clock::now() >= deadline) return false;
    // The port's queue is full: give the reader on the other side a moment.
    if (put.value == 0 && !Tend(std::chrono::milliseconds(1))) return false;
  }
  return true;
}

// Counts only the bytes the port accepted. A short write pauses 1 ms. It ends on hang-up, stop or
// write error.
std::uint64_t FarEnd::Flood(std::uint8_t byte) {
  std::vector<std::uint8_t> block(4096, byte);
  std::uint64_t sent = 0;
  while (!m_hungUp && !Stopping()) {
    const platform::Result<std::size_t> put = m_terminal->WriteAvailable(block);
    if (!put.ok()) break;
    sent += put.value;
    if (put.value < block.size() && !Tend(std::chrono::milliseconds(1))) break;
  }
  return sent;
}

bool FarEnd::Pause(std::chrono::milliseconds duration) {
  const auto deadline = Clock::now() + duration;
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // Each wait is clamped between 1 ms and kSlice. With 25 ms left it waits 10, 10, then 5.
    if (!Tend(std::clamp(left, std::chrono::milliseconds(1), kSlice))) return false;
  }
  return !Stopping();
}

void FarEnd::HangUp() {
  m_hungUp = true;
  m_terminal->HangUp();
}

std::unique_ptr<ScriptedLine> ScriptedLine::Open(const std::string& portDirectory, std::string& why,
                                                 std::optional<std::uint32_t> number) {
  platform::Result<std::unique_ptr<platform::PseudoTerminal>> opened = platform::PseudoTerminal::Open();
  if (!opened.ok()) {
    why = opened.error.text;
    return nullptr;
  }
  if (const platform::Error published = opened.value->Publish(number, portDirectory); !published.ok()) {
    why = published.text;
    return nullptr;
  }
  return std::unique_ptr<ScriptedLine>(new ScriptedLine(std::move(opened.value)));
}

ScriptedLine::ScriptedLine(std::unique_ptr<platform::PseudoTerminal> terminal)
    : m_number(terminal->PublishedNumber()), m_device(terminal->DevicePath()) {
  m_far.reset(new FarEnd(std::move(terminal)));
}

ScriptedLine::~ScriptedLine() { Stop(); }

void ScriptedLine::Run(Script script) {
  // A second Run while the thread exists is ignored.
  if (m_thread.joinable()) return;
  m_thread = std::thread([this, script = std::move(script)] {
    FarEnd& far = *m_far;
    script(far);
    // Done with its script, the line stays up and usable until it goes.
    while (far.Tend(kSlice)) {
    }
  });
}

void ScriptedLine::Stop() {
  {
    // m_stop is set under the same lock the waiter uses, so the notify cannot land between its
    // check and its sleep.
    std::lock_guard guard(m_far->m_lock);
    m_far->m_stop = true;
  }
  m_far->m_stopAsked.notify_all();
  // join returns only once the script has returned, so a script has to watch Stopping or its
  // failing calls.
  if (m_thread.joinable()) m_thread.join();
}

bool ScriptedLine::SuspendPortOutput(std::string& why) {
  // The far end keeps the device open, and with it the suspension.
  const testing::AssertionResult suspended = SuspendOutput(m_device);
  if (!suspended) why = suspended.message();
  return suspended;
}

std::vector<std::uint8_t> ScriptedLine::Heard() const {
  std::lock_guard guard(m_far->m_lock);
  return m_far->m_heard;
}

// A write request replaces the held payload. Any request is answered with its own command and the
// payload now held, so a read returns what was last written.
Frame AnswerAsTheModule(const Frame& request, Payload& held) {
  const std::uint8_t command = request[frames::kOffsetCommand];
  if (command == frames::kCommandWrite) {
    held = frames::PayloadOf(request);
  }
  return EncodeFrame(command, held);
}

ScriptedLine::Script FailsAt(std::uint8_t command, Failing how, bool answerIt) {
  return [command, how, answerIt](FarEnd& far) {
    Payload held = EncodePayload(kDefaultSettings);
    bool failing = false;
    bool answered = false;  // the request of `command`
    while (const std::optional<Frame> request = far.NextRequest()) {
      const bool due = (*request)[frames::kOffsetCommand] == command;
      // Once set, failing stays set. With answerIt true, the `command` request is still answered
      // and the next request fails. With answerIt false, that request itself fails. With kHangUp
      // the line hangs up and the script ends; otherwise that request and every later one go
      // unanswered.
      failing = failing || answered || (due && !answerIt);
      if (failing && how == Failing::kHangUp) {
        far.HangUp();
        return;
      }
      if (failing) continue;
      answered = due;
      far.Send(AnswerAsTheModule(*request, held));
    }
  };
}

void Loopback(FarEnd& far) {
  while (!far.Stopping()) far.Send(far.Read());
}

void EchoThenModule(FarEnd& far) {
  Payload held = EncodePayload(kDefaultSettings);
  far.ForEachRequest([&](const Frame& request) {
    // The request comes back first as an echo, then the module's answer follows.
    far.Send(request);
    far.Send(AnswerAsTheModule(request, held));
  });
}

}  // namespace test_support
