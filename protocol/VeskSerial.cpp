#include "protocol/VeskSerial.h"

#include "frames/fields.h"
#include "frames/frames.h"
#include "protocol/frame_verdict.h"

namespace {

using frames::kCr;
using frames::kLf;
using frames::kSync;

// An LF ends a frame only when more than this many bytes are held, LF included.
constexpr std::int32_t kShortestEndLength = 9;
// A frame may run this many bytes past its length byte (the checksum, CR, LF
// and up to four more) before it counts as overrun; the limit applies only
// once more than this many bytes are held.
constexpr std::int32_t kOverrunSlack = 15;

}  // namespace

VeskSerial::VeskSerial()
    : m_Settings{},
      m_hNotifyWnd(0),
      m_nNotifyMsg(0),
      m_RxBuf{},
      m_nRxLen(0),
      m_nSyncCount(0),
      m_bInFrame(0) {}

VeskSerial::~VeskSerial() {
  // The receive thread calls OnReceiveChar until it has ended; it must be gone
  // before the fields it uses are.
  Close();
}

void VeskSerial::SetNotify(messages::WindowHandle wnd, std::uint32_t msg) {
  m_hNotifyWnd = wnd;
  m_nNotifyMsg = msg;
}

int VeskSerial::ReadAll() {
  // Sent from a copy of its own, like the write request: nothing the caller
  // holds is shared with the port while Write runs.
  const Frame request = ReadRequest();
  return Write(request.data(), static_cast<std::uint32_t>(request.size()));
}

int VeskSerial::WriteAll(const ModuleSettings* settings) {
  if (!IsOpen()) return 0;
  if (settings == nullptr) return 0;
  const Frame request = BuildWriteRequest(*settings);
  return Write(request.data(), static_cast<std::uint32_t>(request.size()));
}

ModuleSettings VeskSerial::Settings() const {
  std::lock_guard guard(m_SettingsLock);
  return m_Settings;
}

void VeskSerial::OnReceiveChar(std::uint8_t b) {
  if (b == kSync) {
    OnSyncByte();
    return;
  }
  m_nSyncCount = 0;
  if (!m_bInFrame) {
    ResetAssembler();
    return;
  }
  m_RxBuf[m_nRxLen++] = b;

  if (b == kLf) {
    if (m_nRxLen > kShortestEndLength && m_RxBuf[m_nRxLen - 2] == kCr) {
      EndFrame();
      return;
    }
    if (m_nRxLen > kMaxFrameBytes) ResetAssembler();
    return;
  }

  if (m_nRxLen > kMaxFrameBytes) {
    ResetAssembler();
    return;
  }
  const std::int32_t length = m_RxBuf[frames::kOffsetLength];
  if (m_nRxLen > kOverrunSlack && length + kOverrunSlack < m_nRxLen) ResetAssembler();
}

void VeskSerial::OnSyncByte() {
  if (++m_nSyncCount == 2) {
    // Two in a row start a frame, even inside one: the frame in progress is
    // dropped without a word.
    m_nSyncCount = 0;
    m_RxBuf[0] = kSync;
    m_RxBuf[1] = kSync;
    m_nRxLen = 2;
    m_bInFrame = 1;
    return;
  }
  if (!m_bInFrame) return;  // a lone 0xAF outside a frame is not kept
  m_RxBuf[m_nRxLen++] = kSync;
  if (m_nRxLen > kMaxFrameBytes) ResetAssembler();
}

void VeskSerial::EndFrame() {
  const std::size_t checksumPos = frames::ChecksumOffset(m_RxBuf[frames::kOffsetLength]);
  // A frame that ended before its checksum or its last parameter is judged
  // bad: the bytes beyond its end are left over from earlier frames and must
  // neither decide the verdict nor reach m_Settings.
  protocol::FrameVerdict verdict = protocol::FrameVerdict::kBadChecksum;
  if (HoldsEveryJudgedByte(checksumPos) && FrameChecksum(m_RxBuf, checksumPos) == m_RxBuf[checksumPos]) {
    StoreSettings();
    verdict = protocol::FrameVerdict::kGood;
  }
  if (m_hNotifyWnd != 0) {
    // A window that has gone away just misses the message; nothing to undo.
    messages::PostMessageA(m_hNotifyWnd, m_nNotifyMsg, protocol::VerdictParam(verdict), 0);
  }
  ResetAssembler();
}

bool VeskSerial::HoldsEveryJudgedByte(std::size_t checksumPos) const {
  const auto held = static_cast<std::size_t>(m_nRxLen);
  return checksumPos < held && frames::kPayloadEnd <= held;
}

void VeskSerial::StoreSettings() {
  // Built outside the lock so that the window waits at most for a copy. The
  // parameters are read from their fixed positions whatever the length byte says.
  const ModuleSettings s = DecodePayload(frames::PayloadOf(m_RxBuf), m_RxBuf[frames::kOffsetCommand]);

  std::lock_guard guard(m_SettingsLock);
  m_Settings = s;
}

void VeskSerial::ResetAssembler() {
  m_nRxLen = 0;
  m_nSyncCount = 0;
  m_bInFrame = 0;
}
