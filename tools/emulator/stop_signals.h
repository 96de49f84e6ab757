#pragma once
// Turns SIGINT, SIGTERM, SIGHUP and every other terminating signal that can
// be caught (SIGQUIT, SIGUSR1, ...) into a readable descriptor, so the serving
// loop can poll for them beside the line and leave cleanly (removing its
// link) instead of being killed where it stands. SIGPIPE is ignored.

namespace emulator {

class StopSignals {
 public:
  StopSignals();   // throws std::system_error; one object per process
  ~StopSignals();  // restores the previous handling
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable once a stop signal has arrived, or Stop() was called.
  int Fd() const { return m_read; }

  // Stops every loop that polls Fd() as a stop signal would: one module
  // failing ends them all.
  void Stop() const;

 private:
  int m_read = -1;
};

}  // namespace emulator
