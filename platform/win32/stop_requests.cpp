#include "platform/stop_requests.h"

#include <atomic>

#include "platform/win32/handles.h"

namespace platform {

namespace {

constexpr DWORD kNone = ~DWORD{0};

// Written on the thread the system starts for the console event.
std::atomic<DWORD> g_request{kNone};
std::atomic<unsigned> g_count{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: {
      DWORD none = kNone;
      g_request.compare_exchange_strong(none, event);
      g_count.fetch_add(1);
      return TRUE;  // handled: the process goes on
    }
    default:
      // A closing console ends the process once its handlers return,
      // whatever they say: nothing is won by recording it.
      return FALSE;
  }
}

}  // namespace

void CatchStopRequests() {
  [[maybe_unused]] static const bool installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

std::string StopRequest() {
  switch (g_request.load()) {
    case kNone:
      return "";
    case CTRL_C_EVENT:
      return "Ctrl-C";
    case CTRL_BREAK_EVENT:
      return "Ctrl-Break";
  }
  return "a console event";
}

unsigned StopRequestCount() { return g_count.load(); }

void IgnoreBrokenPipes() {}

}  // namespace platform
