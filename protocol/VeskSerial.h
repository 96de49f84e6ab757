#pragma once
// VeskSerial: the module protocol on top of a serial port. Sends the read and
// write requests and assembles the module's response frames byte by byte on
// the receive thread, keeping the parameters of the last good frame and
// posting one notification to the window per frame end.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "frames/ModuleSettings.h"
#include "messages/window_messages.h"
#include "serial/CXSerial.h"

class VeskSerial : public CXSerial {
 public:
  // Size of the frame buffer, and the most bytes a frame may hold before it is
  // dropped (positions 0 to 512 are the only ones ever written).
  static constexpr int kRxBufSize = 1024;
  static constexpr int kMaxFrameBytes = 512;

  VeskSerial();
  // Closes the port first, so the receive thread has ended before any field
  // of this class goes. Not virtual: always destroyed as a VeskSerial.
  ~VeskSerial();

  // The window and message id that receive the notification; a null window
  // means none. Called on the window thread before any port is opened.
  void SetNotify(messages::WindowHandle wnd, std::uint32_t msg);

  // Sends the read request. Write's result: 1 when all 25 bytes went out, 0
  // on a closed port.
  int ReadAll();

  // Sends the write request built from *settings (only read). 0, with nothing
  // sent, on a closed port or a null record; otherwise Write's result.
  int WriteAll(const ModuleSettings* settings);

  // The response assembler; called on the receive thread, once per byte. At
  // every frame end that ends with CR LF it posts m_nNotifyMsg to
  // m_hNotifyWnd with wParam 0 (checksum matched, m_Settings holds the
  // frame's parameters) or 1 (no match, m_Settings unchanged) and lParam 0:
  // the FrameVerdict of protocol/frame_verdict.h.
  void OnReceiveChar(std::uint8_t b) override;

  // A consistent copy of m_Settings. The window thread reads the record only
  // through this: a frame that ends meanwhile cannot change it mid-copy.
  ModuleSettings Settings() const;

  // The parameters of the last frame whose checksum matched; all zero before
  // the first. Written on the receive thread under a lock; a reader on any
  // other thread must use Settings() instead of reading the field.
  ModuleSettings m_Settings;

 protected:
  messages::WindowHandle m_hNotifyWnd;  // 0: no window to notify
  std::uint32_t m_nNotifyMsg;
  // Offset k of the frame in progress is m_RxBuf[k]. Only the constructor
  // clears it; positions from m_nRxLen on hold bytes of earlier frames.
  std::uint8_t m_RxBuf[kRxBufSize];
  std::int32_t m_nRxLen;      // bytes of the frame in progress; 0 outside a frame
  std::int32_t m_nSyncCount;  // consecutive 0xAF bytes not yet used for a frame start: 0 or 1
  std::int32_t m_bInFrame;    // 1 while a frame's bytes are being collected

 private:
  void OnSyncByte();
  void EndFrame();
  bool HoldsEveryJudgedByte(std::size_t checksumPos) const;
  void StoreSettings();
  void ResetAssembler();

  // Guards m_Settings between the receive thread's store and Settings().
  mutable std::mutex m_SettingsLock;
};
