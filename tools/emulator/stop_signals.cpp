#include "tools/emulator/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "tools/emulator/system_error.h"

namespace emulator {

namespace {

// Every signal whose default action ends the process and that does not mean
// the process itself went wrong: each ends the serving loop cleanly, so the
// link and its lock go with it. SIGKILL cannot be caught; the next emulator
// that starts removes what such an end leaves behind.
constexpr std::array kStopSignals = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                     SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT, SIGXCPU, SIGXFSZ};

// Written by the handler: only async-signal-safe calls there.
volatile sig_atomic_t g_writeFd = -1;
std::array<struct sigaction, NSIG> g_previous{};  // by signal number

// The catchable terminating signals: the list above and the real-time ones.
std::vector<int> StopSignalNumbers() {
  std::vector<int> numbers(kStopSignals.begin(), kStopSignals.end());
  for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) numbers.push_back(n);
  return numbers;
}
struct sigaction g_previousPipe {};

void MakeReadable() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(g_writeFd, &byte, 1);
}

// C linkage names it in the whole program, namespace or not: a name of its own.
extern "C" void WakeOnStopSignal(int) {
  const int savedErrno = errno;
  MakeReadable();
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("pipe2");
  m_read = fds[0];
  g_writeFd = fds[1];

  struct sigaction action {};
  action.sa_handler = WakeOnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int n : StopSignalNumbers()) {
    if (::sigaction(n, &action, &g_previous.at(static_cast<std::size_t>(n))) != 0) {
      ThrowErrno("sigaction " + std::to_string(n));
    }
  }
  // A reader of our one line may close its end; a write to it must not kill us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, &g_previousPipe) != 0) ThrowErrno("sigaction");
}

StopSignals::~StopSignals() {
  for (const int n : StopSignalNumbers()) {
    ::sigaction(n, &g_previous.at(static_cast<std::size_t>(n)), nullptr);
  }
  ::sigaction(SIGPIPE, &g_previousPipe, nullptr);
  ::close(g_writeFd);
  g_writeFd = -1;
  ::close(m_read);
}

void StopSignals::Stop() const { MakeReadable(); }

}  // namespace emulator
