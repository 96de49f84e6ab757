#include "platform/stop_requests.h"

#include <signal.h>

#include <atomic>

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Written by the handler, so lock-free: the first signal caught, 0 while none.
std::atomic<int> g_request{0};
std::atomic<unsigned> g_count{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

// C linkage names it in the whole program, namespace or not: a name of its own.
extern "C" void RecordStopSignal(int number) {
  int none = 0;
  g_request.compare_exchange_strong(none, number);
  g_count.fetch_add(1);
}

}  // namespace

void CatchStopRequests() {
  // Once, whichever thread asks first (a static's initialisation is so).
  [[maybe_unused]] static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = RecordStopSignal;
    sigemptyset(&action.sa_mask);
    // A read or write under way goes on: only the flag tells.
    action.sa_flags = SA_RESTART;
    for (const int n : kStopSignals) {
      struct sigaction before {};
      if (::sigaction(n, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
      ::sigaction(n, &action, nullptr);
    }
    return true;
  }();
}

std::string StopRequest() {
  switch (g_request.load()) {
    case 0:
      return "";
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "a signal";
}

unsigned StopRequestCount() { return g_count.load(); }

void IgnoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace platform
