#pragma once
// The emulated module's end of a virtual serial line: the master side of a
// pseudo-terminal, whose device node (e.g. /dev/pts/7) a port opens.
//
// The device is kept open by this object too, so the line stays up while no
// port has it open (the master would otherwise report a hang-up, over and
// over, until the next opener). Opens and closes of the device by others are
// watched, because an opener that sets the exclusive flag (TIOCEXCL) and
// then vanishes without clearing it, killed for instance, would leave the
// device closed to every later opener but root: when the last opener has
// gone, the flag is cleared.

#include <cstdint>
#include <span>
#include <string>

namespace emulator {

class VirtualLine {
 public:
  VirtualLine();  // throws std::system_error
  ~VirtualLine();
  VirtualLine(const VirtualLine&) = delete;
  VirtualLine& operator=(const VirtualLine&) = delete;

  // The device node a port opens.
  const std::string& Device() const { return m_device; }

  // Descriptors to poll: the master side (readable: bytes from the port;
  // writable: room for bytes to it), and the open/close watch (-1 when the
  // system offers none; then the exclusive flag is not looked after).
  int MasterFd() const { return m_master; }
  int WatchFd() const { return m_watch; }

  // Takes what the port has sent, up to into.size() bytes; 0 when nothing waits.
  std::size_t Read(std::span<std::uint8_t> into);

  // Sends as much of `bytes` as the line takes now; returns how much.
  std::size_t Write(std::span<const std::uint8_t> bytes);

  enum class Openers { kUnchanged, kFirstArrived, kLastLeft };

  // Takes the pending open/close events of the device. When the last opener
  // has left, the device's exclusive flag is cleared for the next one.
  Openers TakeWatchEvents();

 private:
  int m_master = -1;
  int m_keeper = -1;  // our own descriptor of the device
  int m_watch = -1;   // inotify descriptor
  int m_openers = 0;  // others' open descriptions of the device, as counted from the events
  std::string m_device;
};

}  // namespace emulator
