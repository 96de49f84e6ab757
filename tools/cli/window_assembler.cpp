/*
 * Feeds bytes one at a time to the window's own response assembler and tells in words what it
 * makes of them. AssemblerProbe inherits VeskSerial to expose its receive state, and its message
 * sink collects the verdict posted when CR LF ends a frame. RunWindowAssembler compares that state
 * before and after each byte to tell a frame's start, restart, end and drop apart.
 */
#include "tools/cli/window_assembler.h"

#include <mutex>

#include "frames/frame_layout.h"
#include "messages/window_messages.h"
#include "protocol/VeskSerial.h"
#include "protocol/frame_verdict.h"

namespace cli {

namespace {

// The window's assembler with its state in view; no port is ever opened.
class AssemblerProbe : public VeskSerial, private messages::MessageSink {
 public:
  // Registers itself as the sink of a new window and points the assembler's notification there, so
  // each frame verdict reaches Deliver; the destructor undoes this.
  AssemblerProbe() : m_window(messages::RegisterWindow(this)) { SetNotify(m_window, kMessage); }
  ~AssemblerProbe() { messages::UnregisterWindow(m_window); }

  bool InFrame() const { return m_bInFrame != 0; }
  int Held() const { return m_nRxLen; }
  int LengthByte() const { return m_RxBuf[frames::kOffsetLength]; }
  // Hands over and empties the verdicts so far, under the lock Deliver takes, so each byte's
  // verdicts are seen once.
  std::vector<messages::WParam> TakeVerdicts() {
    std::lock_guard guard(m_lock);
    return std::exchange(m_verdicts, {});
  }

 private:
  static constexpr messages::MessageId kMessage = 1;
  void Deliver(const messages::PostedMessage& message) override {
    std::lock_guard guard(m_lock);
    m_verdicts.push_back(message.wParam);
  }

  messages::WindowHandle m_window;
  std::mutex m_lock;
  std::vector<messages::WParam> m_verdicts;
};

std::string At(std::size_t offset) { return "offset " + std::to_string(offset) + ": "; }

}  // namespace

WindowAssemblerReport RunWindowAssembler(std::span<const std::uint8_t> bytes) {
  WindowAssemblerReport report;
  AssemblerProbe probe;
  std::size_t frameStart = 0;
  std::size_t starts = 0;
  std::size_t ends = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Taken before the byte because that byte may end, restart or drop the frame, after which the
    // held count and length byte no longer describe it.
    const bool wasInFrame = probe.InFrame();
    const int heldBefore = probe.Held();
    const int lengthBefore = probe.LengthByte();
    probe.OnReceiveChar(bytes[i]);
    const std::vector<messages::WParam> verdicts = probe.TakeVerdicts();

    if (!verdicts.empty()) {
      const bool good = protocol::VerdictOf(verdicts.front()) == protocol::FrameVerdict::kGood;
      // The held count plus the ending byte: an ending byte arriving with 9 bytes held makes a
      // 10-byte frame, set against FrameLength of its length byte.
      const std::size_t held = static_cast<std::size_t>(heldBefore) + 1;
      const std::size_t due = frames::FrameLength(static_cast<std::size_t>(lengthBefore));
      std::string text = At(i) + "CR LF end the frame after " + std::to_string(held) + " bytes";
      if (held != due) {
        text += ", not the " + std::to_string(due) + " its length byte " + std::to_string(lengthBefore) +
                " gives";
      }
      text += good ? "; checksum matches: the window takes these parameters"
                   : "; the window judges it a bad checksum";
      report.events.push_back(text);
      // Only the first frame end sets the outcome; later ends are still told as events.
      if (ends++ == 0) {
        report.outcome = good ? WindowAssemblerReport::Outcome::kGoodFrame
                              : WindowAssemblerReport::Outcome::kBadChecksum;
        if (good) report.stored = probe.Settings();
        // One frame of all the bytes: good, started exactly once, at offset 0, and ended on the
        // last byte.
        report.readAsOneFrame = good && starts == 1 && frameStart == 0 && i + 1 == bytes.size();
      }
      continue;
    }
    // A start shows as two bytes held right after a sync byte, the pair's first at i - 1, hence i
    // > 0; tested only when no verdict came, so an ending byte is never also a start.
    if (probe.InFrame() && probe.Held() == 2 && bytes[i] == frames::kSync && i > 0) {
      ++starts;
      if (wasInFrame) {
        const std::size_t payloadFrom = frameStart + frames::kOffsetPayload;
        const bool inPayload = heldBefore > static_cast<int>(frames::kOffsetLength) &&
                               i - 1 >= payloadFrom &&
                               i - 1 < payloadFrom + static_cast<std::size_t>(lengthBefore);
        // On a restart the pair's first byte was among those held: with frameStart 0 and the pair
        // at offsets 9 and 10, heldBefore is 10, and offsets 0 to 8, nine bytes, are dropped.
        report.events.push_back(At(i - 1) + "two 0xAF in a row" +
                                (inPayload ? std::string(" in the payload") : std::string()) +
                                " restart the frame; the " + std::to_string(heldBefore - 1) +
                                " bytes collected since offset " + std::to_string(frameStart) +
                                " are dropped");
      } else {
        report.events.push_back(At(i - 1) + "two 0xAF start a frame");
      }
      frameStart = i - 1;
      continue;
    }
    if (wasInFrame && !probe.InFrame()) {
      const bool overflow = heldBefore + 1 > VeskSerial::kMaxFrameBytes;
      report.events.push_back(
          At(i) + (overflow ? std::string("the frame passes 512 bytes and is dropped")
                            : "the frame runs more than 4 bytes past its length byte " +
                                  std::to_string(lengthBefore) + " without CR LF and is dropped"));
    }
  }
  if (starts == 0) {
    report.events.push_back("no two 0xAF in a row: no frame starts");
  } else if (probe.InFrame()) {
    report.events.push_back("the bytes end inside a frame: " + std::to_string(probe.Held()) +
                            " bytes held since offset " + std::to_string(frameStart) +
                            ", waiting for CR LF");
  }
  return report;
}

std::string WindowAssemblerReport::Summary() const {
  if (readAsOneFrame) return "a good frame";
  std::string why;
  for (const std::string& e : events) {
    // Every event but a plain start says how the bytes went wrong.
    if (e.find("start a frame") != std::string::npos) continue;
    why += (why.empty() ? "" : "; ") + e;
  }
  switch (outcome) {
    case Outcome::kGoodFrame:
      return "a good frame, but not of all the bytes: " + why;
    case Outcome::kBadChecksum:
      return "a bad checksum: " + why;
    case Outcome::kNoFrame:
      break;
  }
  return "no frame: " + why;
}

}  // namespace cli
