#pragma once
// A small file read whole, whatever the name leads to: opened once and
// judged by what was opened, never more than a limit read, and a pipe, FIFO
// or device that keeps quiet given up on instead of waited on for ever.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/error.h"

namespace platform {

struct BoundedText {
  std::string bytes;  // all of it, or its first `limit` bytes
  bool whole = true;  // false: there was more than `limit`
};

// Reads `path`. A regular file is judged by its size first and read without
// waiting; anything else (a FIFO, a device) must send all it has and end
// within `patience`, else kTimedOut ("nothing arrived within 10 s"). A
// directory is the system's EISDIR. Error texts are the system's words
// alone: the caller names the file.
Result<BoundedText> ReadBoundedFile(const std::string& path, std::size_t limit,
                                    std::chrono::milliseconds patience);

// The same for standard input, which is not opened here.
Result<BoundedText> ReadBoundedStandardInput(std::size_t limit, std::chrono::milliseconds patience);

}  // namespace platform
