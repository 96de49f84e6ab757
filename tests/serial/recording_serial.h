#pragma once
// A CXSerial that records every byte handed to it, and from which thread,
// so tests can wait for bytes and check order, count and caller; and every
// hang-up it is told of, likewise.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/CXSerial.h"

class RecordingSerial : public CXSerial {
 public:
  ~RecordingSerial() { Close(); }  // the thread ends before our fields go

  using CXSerial::StartThread;
  using CXSerial::StopThread;
  using CXSerial::ThreadExitCode;
  using CXSerial::ThreadProc;
  using CXSerial::WriteWithin;

  void OnReceiveChar(std::uint8_t b) override {
    std::lock_guard guard(m_lock);
    m_bytes.push_back(b);
    m_callers.push_back(std::this_thread::get_id());
    if (m_forbidden) ++m_forbiddenCalls;
    m_arrived.notify_all();
  }

  // One call of OnHangUp: its thread, and how many bytes had come before it.
  struct HangUpCall {
    std::thread::id caller;
    std::size_t bytesBefore;
  };
  void OnHangUp() override {
    std::lock_guard guard(m_lock);
    m_hangUps.push_back({std::this_thread::get_id(), m_bytes.size()});
    m_arrived.notify_all();
  }
  // Waits until a hang-up has been told, 10 s at most.
  bool WaitForHangUp() {
    std::unique_lock guard(m_lock);
    return m_arrived.wait_for(guard, std::chrono::seconds(10), [&] { return !m_hangUps.empty(); });
  }
  std::vector<HangUpCall> HangUps() {
    std::lock_guard guard(m_lock);
    return m_hangUps;
  }

  // Waits until at least `count` bytes have come, 10 s at most.
  bool WaitForBytes(std::size_t count) {
    std::unique_lock guard(m_lock);
    return m_arrived.wait_for(guard, std::chrono::seconds(10), [&] { return m_bytes.size() >= count; });
  }

  std::vector<std::uint8_t> Bytes() {
    std::lock_guard guard(m_lock);
    return m_bytes;
  }
  std::vector<std::thread::id> Callers() {
    std::lock_guard guard(m_lock);
    return m_callers;
  }
  void Clear() {
    std::lock_guard guard(m_lock);
    m_bytes.clear();
    m_callers.clear();
    m_hangUps.clear();
  }
  // From now on any call counts as one that must not happen.
  void ForbidCalls() {
    std::lock_guard guard(m_lock);
    m_forbidden = true;
  }
  int ForbiddenCalls() {
    std::lock_guard guard(m_lock);
    return m_forbiddenCalls;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<std::uint8_t> m_bytes;
  std::vector<std::thread::id> m_callers;
  std::vector<HangUpCall> m_hangUps;
  bool m_forbidden = false;
  int m_forbiddenCalls = 0;
};
