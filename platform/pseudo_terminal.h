#pragma once
// The far side of a virtual serial line: a pseudo-terminal whose device end
// (DevicePath) a CXSerial opens as a port, while this object reads and writes
// the other end as a module on a wire would. Published as COM<n> in the port
// directory, it is reachable by port number. Used by the emulated module and
// by the tests.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

class PseudoTerminal {
 public:
  // A new virtual line, raw, 8 bits. It stays up while no port has it open.
  static Result<std::unique_ptr<PseudoTerminal>> Open();

  ~PseudoTerminal();  // unpublishes and hangs up
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The device node a port opens, e.g. "/dev/pts/3".
  const std::string& DevicePath() const;

  // Links PortDirectory()/COM<n> to the device, creating the directory
  // (owner only) when needed. kBusy when COM<n> is there already.
  Error Publish(std::uint32_t n);

  // The number published under, 0 when none.
  std::uint32_t PublishedNumber() const;

  // Sends all of `data` to the port; kTimedOut when the port's receive queue
  // stays full for `timeout`.
  Error Write(std::span<const std::uint8_t> data, std::chrono::milliseconds timeout);

  // What the port has sent, up to buffer.size() bytes, waiting up to
  // `timeout` for the first; 0 when nothing came.
  Result<std::size_t> Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

  // Closes this end, as a pulled USB adapter would: the port then reports a
  // hang-up. Reading and writing fail from then on.
  void HangUp();

 private:
  struct State;
  explicit PseudoTerminal(std::unique_ptr<State> state);
  void Unpublish();

  std::unique_ptr<State> state_;
};

}  // namespace platform
