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
    std::lock_guard guard(lock_);
    bytes_.push_back(b);
    callers_.push_back(std::this_thread::get_id());
    if (forbidden_) ++forbiddenCalls_;
    arrived_.notify_all();
  }

  // One call of OnHangUp: its thread, and how many bytes had come before it.
  struct HangUpCall {
    std::thread::id caller;
    std::size_t bytesBefore;
  };
  void OnHangUp() override {
    std::lock_guard guard(lock_);
    hangUps_.push_back({std::this_thread::get_id(), bytes_.size()});
    arrived_.notify_all();
  }
  // Waits until a hang-up has been told, 10 s at most.
  bool WaitForHangUp() {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, std::chrono::seconds(10), [&] { return !hangUps_.empty(); });
  }
  std::vector<HangUpCall> HangUps() {
    std::lock_guard guard(lock_);
    return hangUps_;
  }

  // Waits until at least `count` bytes have come, 10 s at most.
  bool WaitForBytes(std::size_t count) {
    std::unique_lock guard(lock_);
    return arrived_.wait_for(guard, std::chrono::seconds(10), [&] { return bytes_.size() >= count; });
  }

  std::vector<std::uint8_t> Bytes() {
    std::lock_guard guard(lock_);
    return bytes_;
  }
  std::vector<std::thread::id> Callers() {
    std::lock_guard guard(lock_);
    return callers_;
  }
  void Clear() {
    std::lock_guard guard(lock_);
    bytes_.clear();
    callers_.clear();
    hangUps_.clear();
  }
  // From now on any call counts as one that must not happen.
  void ForbidCalls() {
    std::lock_guard guard(lock_);
    forbidden_ = true;
  }
  int ForbiddenCalls() {
    std::lock_guard guard(lock_);
    return forbiddenCalls_;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::thread::id> callers_;
  std::vector<HangUpCall> hangUps_;
  bool forbidden_ = false;
  int forbiddenCalls_ = 0;
};
