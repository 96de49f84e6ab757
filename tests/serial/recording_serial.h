#pragma once
// A CXSerial that records every byte handed to it, and from which thread,
// so tests can wait for bytes and check order, count and caller.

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

  void OnReceiveChar(std::uint8_t b) override {
    std::lock_guard guard(lock_);
    bytes_.push_back(b);
    callers_.push_back(std::this_thread::get_id());
    if (forbidden_) ++forbiddenCalls_;
    arrived_.notify_all();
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
  bool forbidden_ = false;
  int forbiddenCalls_ = 0;
};
