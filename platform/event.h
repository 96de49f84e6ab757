#pragma once
// A manual-reset event: once signalled it stays signalled until it is
// released. The receive thread waits on one together with its port.

#include <memory>

#include "platform/error.h"

namespace platform {

struct Event;  // defined by the OS backend

struct EventCloser {
  void operator()(Event* event) const noexcept;
};

// Owns an event; null when there is none. Releasing it closes the event.
using EventHandle = std::unique_ptr<Event, EventCloser>;

// A new event, not signalled.
Result<EventHandle> MakeEvent();

// Signals the event; it stays signalled. Safe from any thread.
Error SignalEvent(Event& event);

// Whether the event is signalled, without waiting.
bool IsSignalled(const Event& event);

}  // namespace platform
