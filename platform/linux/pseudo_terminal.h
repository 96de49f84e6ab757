#pragma once
// The far side of a virtual serial line: a pseudo-terminal whose device end
// (DevicePath) a port opens, while this object reads and writes the other
// end as a module on a wire would. Published as COM<n> in the port
// directory, it is reachable by port number. The emulated module, the tests
// and the benchmarks all use this one type.
//
// The device is kept open by this object too, so the line stays up while no
// port has it open. Opens and closes of the device by others are watched:
// an opener that sets the exclusive flag (TIOCEXCL) and then vanishes
// without clearing it, killed for instance, would leave the device closed to
// every later opener, so once the last opener has gone a flag left set is
// cleared; a live opener's flag never is.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

class PublishedPort;

class PseudoTerminal {
 public:
  // A new virtual line, raw, 8 bits. It stays up while no port has it open.
  static Result<std::unique_ptr<PseudoTerminal>> Open();

  ~PseudoTerminal();  // unpublishes and hangs up
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The device node a port opens, e.g. "/dev/pts/3".
  const std::string& DevicePath() const;

  // Publishes the device as COM<n> in `directory` (PortDirectory() when
  // empty); without a number, the first free one from COM200. See
  // PublishedPort for the rules; kBusy when the number is taken.
  Error Publish(std::optional<std::uint32_t> n, const std::string& directory = "");

  // The number published under, 0 when none; the leftovers of gone
  // publishers that publishing removed.
  std::uint32_t PublishedNumber() const;
  const PublishedPort* Published() const;

  // Sends all of `data` to the port; kTimedOut when the port's receive queue
  // stays full for `timeout`.
  Error Write(std::span<const std::uint8_t> data, std::chrono::milliseconds timeout);

  // What the port has sent, up to buffer.size() bytes, waiting up to
  // `timeout` for the first; 0 when nothing came.
  Result<std::size_t> Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout);

  // Without waiting, for a caller that polls the descriptors itself: what
  // the port has sent (0 when nothing waits or nobody has the port open),
  // and as much of `data` as the line takes now.
  Result<std::size_t> ReadAvailable(std::span<std::uint8_t> buffer);
  Result<std::size_t> WriteAvailable(std::span<const std::uint8_t> data);

  // The line speed the port set, as this end's own handle of the device
  // sees it; nullopt when it cannot be read or is no known rate. A
  // pseudo-terminal keeps the speed but carries no parity.
  std::optional<std::uint32_t> PortBaudRate() const;

  // Descriptors to poll: this end (readable: bytes from the port; writable:
  // room for bytes to it), and the open/close watch (-1 when the system
  // offers none; then a flag left by a vanished opener stays).
  int MasterFd() const;
  int WatchFd() const;

  enum class Openers { kUnchanged, kFirstArrived, kLastLeft };

  // Takes the pending open/close events of the device. When the last opener
  // has gone, an exclusive flag it left is cleared for the next one.
  Openers TakeWatchEvents();

  // Closes this end, as a pulled USB adapter would: the port then reports a
  // hang-up. Reading and writing fail from then on.
  void HangUp();

 private:
  struct State;
  explicit PseudoTerminal(std::unique_ptr<State> state);
  void CountWatchEvents();
  void ReleaseLeftExclusivity();

  std::unique_ptr<State> m_state;
};

}  // namespace platform
