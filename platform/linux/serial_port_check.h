#pragma once
// What counts as a serial port on this system, asked of a device before and
// after it is opened. Used by the Linux backend of platform/ only.

#include <sys/stat.h>

#include <string>

#include "platform/error.h"

namespace platform {

// Looks at a node before it is opened (opening some devices acts: a watchdog
// arms, /dev/ptmx makes a new terminal). kNotSerialPort, "<label>: not a
// serial port", for anything but a character device of the tty class, and
// for the terminal aliases (/dev/tty, /dev/console, /dev/ptmx), pseudo-
// terminal masters and virtual consoles.
Error CheckSerialPortNode(const struct stat& node, const std::string& label);

// Looks at the open descriptor: it must have a tty line discipline, must not
// be a pseudo-terminal master and must not be this process's controlling
// terminal.
Error CheckSerialPortOpened(int fd, const std::string& label);

// A pseudo-terminal slave (/dev/pts/N): a virtual line.
bool IsPseudoTerminalSlave(const struct stat& node);

}  // namespace platform
