#pragma once
// What an event and an open serial device are on Windows. Shared by the
// Win32 backend files of platform/ and their tests only.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace platform {

struct Event {
  HANDLE handle = nullptr;  // a manual-reset event
};

// The port handle is opened for overlapped I/O, so a read and a write may be
// in progress on it at once, each with its own record and event.
struct SerialDevice {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string label;  // "COM5", the prefix of every error text

  // The write side: one attempt at a time.
  std::mutex writeLock;
  HANDLE writeDone = nullptr;  // manual-reset event of writeRecord
  OVERLAPPED writeRecord{};

  // The receive side. The receive thread keeps a read of one byte pending
  // while it waits, so that it sleeps until a byte comes instead of polling
  // the input queue; the byte that read delivers is held here until it is
  // handed over with the bytes queued behind it.
  std::mutex readLock;
  HANDLE readDone = nullptr;  // manual-reset event of readRecord
  OVERLAPPED readRecord{};
  bool readPending = false;   // readRecord and readByte belong to a read in progress
  std::uint8_t readByte = 0;  // the target of the one-byte read
  bool holdsByte = false;     // readByte arrived and is not yet handed over
};

}  // namespace platform
