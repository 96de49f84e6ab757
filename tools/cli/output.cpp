/*
 * Keeps the run's output state in globals behind one lock: whether anything was printed, why
 * stdout failed, whether a closed stdout should end the run quietly, and whether JSON goes one
 * object per line. PrintResult is the single path to stdout, and it and SayLine write under the
 * same lock, so their lines never interleave. The remaining functions only set or read these
 * flags.
 */
#include "tools/cli/output.h"

#include <cerrno>
#include <iostream>
#include <mutex>
#include <system_error>

#include "tools/cli/shown_text.h"

namespace cli {

namespace {

std::mutex g_lock;
std::string g_stdoutFailure;   // guarded by g_lock
bool g_printed = false;        // guarded by g_lock
bool g_endWhenClosed = false;  // guarded by g_lock
bool g_closed = false;         // guarded by g_lock
bool g_jsonLines = false;      // guarded by g_lock

}  // namespace

void PrintResult(const std::string& text) {
  std::lock_guard guard(g_lock);
  g_printed = true;
  if (g_closed) return;
  if (g_stdoutFailure.empty()) {
    // errno is cleared first, so that a value left over from an earlier call is not taken as this
    // write's cause.
    errno = 0;
    std::cout << text << std::flush;
    if (std::cout) return;
    const int error = errno;
    // A broken pipe after EndWhenStdoutCloses marks stdout closed, and this and every later result
    // are dropped.
    if (error == EPIPE && g_endWhenClosed) {
      g_closed = true;
      return;
    }
    // Any other failure is kept; this result and every later one go to stderr, and stdout is not
    // tried again.
    g_stdoutFailure = error != 0 ? std::generic_category().message(error) : "unknown failure";
  }
  std::cerr << text << std::flush;
}

void Say(std::string_view message) {
  std::string line = "vesk7t-cli: ";
  line.append(message);
  SayLine(line);
}

void SayLine(std::string_view line) {
  const std::string shown = ShownMessage(line) + '\n';
  std::lock_guard guard(g_lock);
  std::cerr << shown << std::flush;
}

std::string JsonText(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace) + '\n';
}

void PrintJson(const Json& value) {
  PrintResult(JsonLines() ? value.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n'
                          : JsonText(value));
}

void PrintJsonLines() {
  std::lock_guard guard(g_lock);
  g_jsonLines = true;
}

bool JsonLines() {
  std::lock_guard guard(g_lock);
  return g_jsonLines;
}

bool ResultPrinted() {
  std::lock_guard guard(g_lock);
  return g_printed;
}

std::string StdoutFailure() {
  std::lock_guard guard(g_lock);
  return g_stdoutFailure;
}

void EndWhenStdoutCloses() {
  std::lock_guard guard(g_lock);
  g_endWhenClosed = true;
}

bool StdoutClosed() {
  std::lock_guard guard(g_lock);
  return g_closed;
}

}  // namespace cli
