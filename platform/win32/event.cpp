/*
 * Wraps a Windows manual-reset event: MakeEvent creates it unsignalled, SignalEvent sets it, and
 * IsSignalled checks it without waiting.
 */
#include "platform/event.h"
#include "platform/system_error.h"
#include "platform/win32/handles.h"

namespace platform {

template <>
void BackendRelease<Event>::operator()(Event* event) const noexcept {
  if (event == nullptr) return;
  if (event->handle != nullptr) ::CloseHandle(event->handle);
  delete event;
}

Result<EventHandle> MakeEvent() {
  // Manual reset: once set, it stays signalled for every waiter and every check, since nothing
  // here resets it.
  HANDLE handle = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);  // manual reset, not signalled
  if (handle == nullptr) return {{}, ErrorFromSystem(static_cast<int>(::GetLastError()), "event")};
  return {EventHandle(new Event{handle}), {}};
}

Error SignalEvent(Event& event) {
  if (::SetEvent(event.handle) == 0) {
    return ErrorFromSystem(static_cast<int>(::GetLastError()), "event");
  }
  return {};
}

// A zero time-out never blocks; a failed wait counts as not signalled.
bool IsSignalled(const Event& event) { return ::WaitForSingleObject(event.handle, 0) == WAIT_OBJECT_0; }

}  // namespace platform
