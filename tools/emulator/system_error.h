#pragma once
// Errors of the emulator's own system calls, with the precise errno text.

#include <cerrno>
#include <string>
#include <system_error>

namespace emulator {

// Throws std::system_error for `error`; what() reads "<what>: <system message>".
[[noreturn]] inline void ThrowSystemError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

[[noreturn]] inline void ThrowErrno(const std::string& what) { ThrowSystemError(errno, what); }

}  // namespace emulator
