// Arbitrary bytes into VeskSerial's response assembler. After every byte the
// state must be one of the four the assembler knows, and a notification may
// only follow a frame-ending LF, at most one per byte, carrying a verdict of
// 0 or 1 and lParam 0.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "messages/window_messages.h"
#include "protocol/VeskSerial.h"

namespace {

constexpr std::uint8_t kSync = 0xAF;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint32_t kMsg = 0xC000;

// Runs on the fuzzing thread only (the assembler posts from the thread that
// feeds it), so plain fields do.
class CountingSink : public messages::MessageSink {
 public:
  void Deliver(const messages::PostedMessage& m) override {
    if (m.id != kMsg || m.wParam > 1 || m.lParam != 0) std::abort();
    ++posted;
  }
  std::size_t posted = 0;
};

class ProbedVeskSerial : public VeskSerial {
 public:
  void CheckInvariants() const {
    if (m_nSyncCount != 0 && m_nSyncCount != 1) std::abort();
    if (m_bInFrame == 0) {
      if (m_nRxLen != 0) std::abort();
    } else {
      if (m_bInFrame != 1) std::abort();
      if (m_nRxLen < 2 || m_nRxLen > kMaxFrameBytes) std::abort();
      if (m_RxBuf[0] != kSync || m_RxBuf[1] != kSync) std::abort();
      // Right after a sync byte is taken in, the count says so.
      if (m_nSyncCount == 1 && m_RxBuf[m_nRxLen - 1] != kSync) std::abort();
    }
  }
};

CountingSink& Sink() {
  static CountingSink sink;
  return sink;
}

messages::WindowHandle Window() {
  static const messages::WindowHandle window = messages::RegisterWindow(&Sink());
  return window;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ProbedVeskSerial serial;
  serial.SetNotify(Window(), kMsg);
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t before = Sink().posted;
    serial.OnReceiveChar(data[i]);
    const std::size_t notified = Sink().posted - before;
    if (notified > 1 || (notified == 1 && data[i] != kLf)) std::abort();
    serial.CheckInvariants();
  }
  return 0;
}
