#pragma once
// A virtual line that takes no bytes: output on its device end is suspended
// (tcflow TCOOFF), as a device that holds its flow off would, so a port
// opened on it afterwards can send nothing. Neither opening the port nor
// setting its line undoes this; the far side stays as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

inline testing::AssertionResult SuspendOutput(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return testing::AssertionFailure() << device << ": " << std::strerror(errno);
  const bool suspended = ::tcflow(fd, TCOOFF) == 0;
  const int error = errno;
  ::close(fd);  // the suspension belongs to the terminal, not to this open
  if (!suspended) return testing::AssertionFailure() << device << ": " << std::strerror(error);
  return testing::AssertionSuccess();
}
