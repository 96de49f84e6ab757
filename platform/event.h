#pragma once
// A manual-reset event: once signalled it stays signalled until it is
// released. The receive thread waits on one together with its port.

#include "platform/backend_handle.h"
#include "platform/error.h"

namespace platform {

struct Event;  // defined by the OS backend
template <>
void BackendRelease<Event>::operator()(Event* event) const noexcept;  // closes the event

using EventHandle = BackendHandle<Event>;

// A new event, not signalled.
Result<EventHandle> MakeEvent();

// Signals the event; it stays signalled. Safe from any thread.
Error SignalEvent(Event& event);

// Whether the event is signalled, without waiting.
bool IsSignalled(const Event& event);

}  // namespace platform
