#pragma once
// What an event (an eventfd) and an open serial device are on Linux. Shared
// by the Linux backend files of platform/ only.

#include <termios.h>

#include <string>

namespace platform {

struct Event {
  int fd = -1;  // an eventfd: readable exactly while signalled
};

struct SerialDevice {
  int fd = -1;
  std::string label;         // "COM5 (/dev/ttyUSB4)", the prefix of every error text
  bool isVirtual = false;    // a pseudo-terminal slave: a virtual line
  bool exclusive = false;    // this handle set TIOCEXCL (and holds the flock)
  bool restoreLine = false;  // `before` holds the settings to put back on close
  termios before{};          // the line settings the device had when we opened it
};

}  // namespace platform
