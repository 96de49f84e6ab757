// A small file read whole on Linux: open(2) once, fstat(2) of what was
// opened, and anything that is not a regular file read without blocking,
// with poll(2) and a deadline whenever it has nothing, so a FIFO without a
// writer or a quiet device cannot hold us.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/bounded_file.h"
#include "platform/posix/deadline.h"
#include "platform/linux/path_node.h"
#include "platform/system_error.h"
#include "platform/posix/unique_fd.h"

namespace platform {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// "10 s", "250 ms".
std::string DurationText(std::chrono::milliseconds span) {
  const auto ms = span.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

Error TimedOut(const BoundedText& text, std::chrono::milliseconds patience) {
  if (text.bytes.empty()) {
    return MakeError(ErrorCode::kTimedOut, "", "nothing arrived within " + DurationText(patience));
  }
  return MakeError(ErrorCode::kTimedOut, "",
                   "it did not end within " + DurationText(patience) + " (" +
                       std::to_string(text.bytes.size()) + " bytes arrived)");
}

Result<BoundedText> ReadDescriptor(int fd, std::size_t limit, std::chrono::milliseconds patience) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return {{}, ErrorFromSystem(errno, "")};
  if (S_ISDIR(status.st_mode)) return {{}, ErrorFromSystem(EISDIR, "")};
  BoundedText text;
  // A regular file is never waited on; its size tells at once whether it is too large.
  const bool regular = S_ISREG(status.st_mode);
  if (regular && static_cast<std::uintmax_t>(status.st_size) > limit) {
    text.whole = false;
    return {std::move(text), {}};
  }
  // A blocking descriptor (standard input) is read only once poll says it will not block.
  const bool blocking = !regular && (::fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
  const bool fifo = S_ISFIFO(status.st_mode);
  const Deadline deadline(patience);
  bool wait = blocking;
  bool hungUp = false;  // poll saw a writer come and go
  for (;;) {
    if (wait) {
      pollfd ready{fd, POLLIN, 0};
      const int count = PollUntil(&ready, 1, deadline);
      if (count < 0) return {{}, ErrorFromSystem(errno, "")};
      if (count == 0) return {{}, TimedOut(text, patience)};
      hungUp = hungUp || (ready.revents & POLLHUP) != 0;
    }
    // One byte past the limit tells that there is more.
    const std::size_t had = text.bytes.size();
    const std::size_t want = std::min(kChunk, limit + 1 - had);
    text.bytes.resize(had + want);
    const ssize_t got = ::read(fd, text.bytes.data() + had, want);
    const int readError = errno;
    text.bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0) {
      if (readError != EINTR && readError != EAGAIN) return {{}, ErrorFromSystem(readError, "")};
      wait = readError == EAGAIN || blocking;
      continue;
    }
    if (got == 0) {
      // A FIFO opened without waiting reads as ended until a writer comes: wait for one.
      if (fifo && !blocking && text.bytes.empty() && !hungUp) {
        wait = true;
        continue;
      }
      return {std::move(text), {}};
    }
    if (text.bytes.size() > limit) {
      text.bytes.resize(limit);
      text.whole = false;
      return {std::move(text), {}};
    }
    wait = blocking;
  }
}

}  // namespace

Result<BoundedText> ReadBoundedFile(const std::string& path, std::size_t limit,
                                    std::chrono::milliseconds patience) {
  // O_NONBLOCK: opening a FIFO does not wait for a writer, nor a tty for its carrier.
  const UniqueFd fd(OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid()) return {{}, ErrorFromSystem(errno, "")};
  return ReadDescriptor(fd.Get(), limit, patience);
}

Result<BoundedText> ReadBoundedStandardInput(std::size_t limit, std::chrono::milliseconds patience) {
  return ReadDescriptor(STDIN_FILENO, limit, patience);
}

}  // namespace platform
