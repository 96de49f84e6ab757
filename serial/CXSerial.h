#pragma once
// CXSerial: one serial port, opened by its number, with a receive thread that
// hands every received byte to OnReceiveChar. Abstract: a derived class
// supplies OnReceiveChar and is always destroyed through its own type; its
// destructor must call Close() first, so that the receive thread has ended
// before any of the derived object goes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/event.h"
#include "platform/serial_device.h"

class CXSerial {
 public:
  CXSerial();
  ~CXSerial();  // Close(), then the write lock goes
  CXSerial(const CXSerial&) = delete;
  CXSerial& operator=(const CXSerial&) = delete;

  // 1 while a port is open, else 0.
  int IsOpen() const;
  // Closes whatever is open, opens COM<port> exclusively, sets the line and
  // starts the receive thread. 1 on success; 0 leaves the object closed.
  int Open(std::uint32_t port, std::int32_t baud, std::int32_t parity);
  // Open for a device named by its path ("/dev/ttyUSB0",
  // "/dev/serial/by-id/..."): the same checks, hold and line settings. The
  // port then has no number, so Config with any number opens anew.
  int OpenDevice(const std::string& path, std::int32_t baud, std::int32_t parity);
  // Stops the receive thread (waiting for its end), then closes. Always 1.
  // A Write blocked on another thread is ended first (it returns 0), so the
  // device is released only once nobody uses it.
  int Close();
  // New baud rate and parity for the open port; 0 when closed or refused.
  int SetParams(std::int32_t baud, std::int32_t parity);
  // SetParams when `port` is the open one, else Open.
  int Config(std::uint32_t port, std::int32_t baud, std::int32_t parity);
  // Sends the block in chunks of 1024 bytes, one writer at a time. 1 when all
  // was handed to the line; 0 when the port is closed, the line has hung up
  // or a chunk made no progress in kMaxIdleAttempts attempts (or `data` is
  // null with len > 0).
  int Write(const void* data, std::uint32_t len);

  // Whether the open port's line has hung up (the device unplugged, the far
  // side closed): the receive thread found it, or a Write was refused for
  // it. It stays so until the port is closed or opened anew. Any thread may
  // ask.
  bool HungUp() const;

  // How messages name the open port's device, e.g. "COM5 (/dev/ttyUSB4)";
  // empty when none is open.
  std::string DeviceLabel() const;

  // Why the last Open, Config, SetParams or Write failed, with the system's
  // own words, e.g. "COM5 (/dev/ttyUSB4): Device or resource busy"; empty
  // after one that succeeded. Read it on the thread that made that call.
  const std::string& LastErrorText() const;
  // What kind of failure that was (kBusy: another program holds the port).
  platform::ErrorCode LastErrorCode() const;

  // Called on the receive thread, once per received byte, in arrival order.
  // It must not call Close() (Close waits for this thread to end).
  virtual void OnReceiveChar(std::uint8_t b) = 0;

  static constexpr std::uint32_t kChunkSize = 1024;  // per write attempt and per read
  static constexpr int kWriteWaitMs = 1000;          // one write attempt waits this long
  static constexpr int kMaxIdleAttempts = 3;         // attempts that send nothing, per chunk

  // Exit codes of the receive thread.
  static constexpr int kExitStopped = 5;
  static constexpr int kExitWaitFailed = 4;
  static constexpr int kExitNotOpen = -1;

 protected:
  // Creates the stop event and the receive thread, and returns once the
  // thread has purged the port and listens: nothing that arrives or is
  // written after that is dropped by its purge. 1 when the thread runs; 0
  // when the port is not open or the thread could not be made.
  int StartThread();
  // Signals the stop event, waits until the thread has ended, then releases
  // the event. Always 1; afterwards OnReceiveChar is not called again.
  int StopThread();
  // The receive thread's body; returns its exit code (kExit...).
  static int ThreadProc(CXSerial* self);

  // The exit code of the last receive thread once it has been joined; 0
  // before any has ended.
  int ThreadExitCode() const;

  // Called once on the receive thread when the line has hung up or failed,
  // after the last byte it handed over; HungUp() is true by then, and the
  // thread only waits for its stop from now on. The default does nothing.
  // Like OnReceiveChar, it must not call Close().
  virtual void OnHangUp();

  // Write, for a caller whose whole exchange has a time limit: it gives up
  // once `timeout` has passed, whatever attempts remain (the line took no
  // byte within that time, or not all of them).
  int WriteWithin(const void* data, std::uint32_t len, std::chrono::milliseconds timeout);

 private:
  void Init();
  void Fail(const platform::Error& error);
  // The rest of Open once the device is (or failed to be) opened.
  int TakeOpened(platform::Result<platform::SerialHandle> opened, std::int32_t baud, std::int32_t parity);
  // Takes the opened device (with a fresh write-cancel event), or releases
  // both when `device` is null, under the write lock.
  void SetDevice(platform::SerialHandle device, platform::EventHandle cancelWrite);
  // Write's body: attempts of kWriteWaitMs, or fewer as `timeout` (when
  // given) runs out.
  int Send(const void* data, std::uint32_t len, std::optional<std::chrono::milliseconds> timeout);

  std::thread m_hThread;                 // the receive thread; not joinable when none
  platform::EventHandle m_hStopEvent;    // signalled to end the thread; null when none
  std::uint32_t m_nPort;                 // COM<n> last asked for; 0 after OpenDevice
  std::int32_t m_nBaud;                  // baud rate last asked for by Open
  std::int32_t m_nParity;                // parity code last asked for (platform::ParityCode)
  platform::SerialHandle m_hComm;        // the open port; null when closed
  std::mutex m_csWrite;                  // one Write at a time; guards m_hComm changes
  platform::EventHandle m_hCancelWrite;  // signalled by Close to end a blocked Write
  int m_nThreadExit = 0;                 // written by the thread, read after join
  std::mutex m_listenLock;               // guards m_bListening
  std::condition_variable m_listenChanged;
  bool m_bListening = false;           // the thread has purged and waits for input
  std::atomic<bool> m_bHungUp{false};  // the open port's line has ended
  std::string m_sLastError;
  platform::ErrorCode m_lastErrorCode = platform::ErrorCode::kNone;
};

// 1 if port n exists and can be opened now, else 0.
int PortExists(std::uint32_t n);

// The probe behind PortExists, with what stopped it: opens port n for a
// moment; no error when it could be opened, kUnknownPort when the name leads
// nowhere, else the error that opening it met (busy, no permission, ...).
platform::Error ProbePort(std::uint32_t n);
