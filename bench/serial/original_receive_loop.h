#pragma once
// A faithful model of the first design's receive side, kept here only to be
// measured against the product's CXSerial on the same virtual line; never
// use it elsewhere. Its receive thread never pauses: every turn it checks the
// stop event (a wait that returns at once, the run event being always
// signalled), asks the driver how many bytes are queued (FIONREAD) and
// reads them when there are some. Its stop signals the event, then sleeps a
// fixed 200 ms, trusting the thread to have ended by then, before the port
// is released. It uses the same platform calls as CXSerial, so the two
// differ only in the design.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/event.h"
#include "platform/serial_device.h"

namespace bench {

class OriginalReceiveLoop {
 public:
  OriginalReceiveLoop() = default;
  ~OriginalReceiveLoop();  // Close()
  OriginalReceiveLoop(const OriginalReceiveLoop&) = delete;
  OriginalReceiveLoop& operator=(const OriginalReceiveLoop&) = delete;

  // Closes, opens COM<port>, purges, sets the line and starts the thread,
  // which purges once more when it begins. 1 on success, else 0.
  int Open(std::uint32_t port, std::int32_t baud, std::int32_t parity);
  // StopThread, then the port is released. Always 1.
  int Close();
  const std::string& LastErrorText() const { return m_lastError; }

  // For the benchmark only: waits until the thread has made its first purge,
  // so that a byte sent afterwards is not thrown away by it.
  bool WaitUntilPolling(std::chrono::milliseconds timeout) const;

  // Called on the receive thread, once per received byte.
  virtual void OnReceiveChar(std::uint8_t b) = 0;

  static constexpr std::size_t kReadSize = 1024;
  static constexpr std::chrono::milliseconds kStopGrace{200};

 private:
  int StartThread();
  int StopThread();
  static int ThreadProc(OriginalReceiveLoop* self);

  platform::SerialHandle m_comm;
  platform::EventHandle m_stopEvent;
  std::thread m_thread;
  std::atomic<bool> m_polling{false};
  std::string m_lastError;
};

}  // namespace bench
