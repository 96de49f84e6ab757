#include "tools/module/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "tools/module/system_error.h"

namespace emulator {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler: only async-signal-safe calls there.
volatile sig_atomic_t g_writeFd = -1;
std::array<struct sigaction, kStopSignals.size()> g_previous{};
struct sigaction g_previousPipe {};

extern "C" void OnStopSignal(int) {
  const int savedErrno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(g_writeFd, &byte, 1);
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("pipe2");
  m_read = fds[0];
  g_writeFd = fds[1];

  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    if (::sigaction(kStopSignals[i], &action, &g_previous[i]) != 0) ThrowErrno("sigaction");
  }
  // A reader of our one line may close its end; a write to it must not kill us.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, &g_previousPipe) != 0) ThrowErrno("sigaction");
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
  }
  ::sigaction(SIGPIPE, &g_previousPipe, nullptr);
  ::close(g_writeFd);
  g_writeFd = -1;
  ::close(m_read);
}

}  // namespace emulator
