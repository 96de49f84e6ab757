#pragma once
// The real vesk7t-module binary as a child process of a test: started with
// the given arguments, its line (one per module with --count) read and parsed, stopped (or killed) for
// sure when the object goes, also when the test fails.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {

class EmulatorProcess {
 public:
  EmulatorProcess() = default;
  ~EmulatorProcess();  // SIGTERM, then SIGKILL if it does not end in time
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // Most tests are about something other than the line's speed, so the
  // emulator answers at any speed (--any-rate) unless this is called before
  // it starts: then it listens only at its own UART rate, as a module does.
  void KeepItsOwnRate() { m_anyRate = false; }

  // Starts the emulator with `args`; its stderr goes to `errorFile`.
  testing::AssertionResult Launch(const std::vector<std::string>& args, const std::string& errorFile);

  // Reads and parses the line "COM<n> <device>"; fails when the emulator
  // exits first or says something else.
  testing::AssertionResult AwaitPortLine() { return AwaitPortLines(1); }

  // The same for an emulator started with --count `count`: exactly that
  // many lines.
  testing::AssertionResult AwaitPortLines(std::size_t count);

  // Launch, then AwaitPortLine.
  testing::AssertionResult Start(const std::vector<std::string>& args, const std::string& errorFile);

  struct Port {
    std::uint32_t number = 0;
    std::string device;
    std::string Name() const { return "COM" + std::to_string(number); }
  };
  // Every port read, in the emulator's order; the accessors below name the first.
  const std::vector<Port>& Ports() const { return m_ports; }

  std::uint32_t Number() const { return m_ports.empty() ? 0 : m_ports.front().number; }
  std::string Name() const { return "COM" + std::to_string(Number()); }
  const std::string& Device() const { return m_ports.empty() ? m_noDevice : m_ports.front().device; }
  const std::string& Line() const { return m_line; }
  pid_t Pid() const { return m_pid; }

  // Sends `signal` and waits for the end; the wait status, or -1 when it did
  // not end within the patience (it is then killed).
  int Signal(int signal);

  // Waits for an exit the emulator makes by itself; the wait status or -1.
  int AwaitExit();

  // What it wrote to stdout after the part already read, up to its end.
  std::string RemainingOutput();

 private:
  bool m_anyRate = true;
  pid_t m_pid = -1;
  int m_pidFd = -1;
  int m_stdout = -1;
  std::string m_line;  // the first
  std::vector<Port> m_ports;
  std::string m_noDevice;
  std::string m_errorFile;
};

// What the emulator wrote to `errorFile` (for failure messages and traces).
std::string ReadFileText(const std::string& path);

// Runs the emulator to its end with `args`; its exit status, stdout and stderr.
struct Finished {
  int exitCode = -1;
  std::string out;
  std::string err;
};
Finished RunToEnd(const std::vector<std::string>& args, const std::string& scratchDirectory);

}  // namespace test_support
