#pragma once
// Writes all of a text to a descriptor, through short writes and signals:
// the one loop the POSIX files (the output file, kept records) share.

#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/system_error.h"

namespace platform {

// Errors name `label`.
inline Error WriteAll(int fd, std::string_view text, const std::string& label) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return ErrorFromSystem(errno, label);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace platform
