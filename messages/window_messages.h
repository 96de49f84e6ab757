#pragma once
// Stand-ins for the window-messaging calls the protocol layer relies on:
// a process-wide registry of message names and of message targets
// ("windows"). A window is an opaque id registered by the window side with a
// sink that queues messages for the window's own thread. No OS service and
// no Qt: a library of its own below both sides, since the protocol layer
// (and the command-line tool through it) posts and the window receives.

#include <cstdint>

namespace messages {

using WindowHandle = std::uintptr_t;  // 0 means "no window"
using MessageId = std::uint32_t;      // 0 means "no message"
using WParam = std::uintptr_t;
using LParam = std::intptr_t;

struct PostedMessage {
  MessageId id;
  WParam wParam;
  LParam lParam;
};

// Receives posted messages. Deliver runs on the posting thread and must only
// queue the message for the window's thread and return: it must never wait
// for the window.
class MessageSink {
 public:
  virtual void Deliver(const PostedMessage& message) = 0;

 protected:
  ~MessageSink() = default;
};

// Makes `sink` reachable under a new, never reused, non-zero handle.
WindowHandle RegisterWindow(MessageSink* sink);

// Removes the window. Once this returns, its sink is never called again, so
// the sink may be destroyed. Unknown handles are ignored.
void UnregisterWindow(WindowHandle window);

// The same non-zero id for the same name within the process; ids come from
// the range 0xC000..0xFFFF. 0 for a null or empty name, or when the range is
// used up.
MessageId RegisterWindowMessageA(const char* name);

// Queues the message for the window and returns at once; messages posted from
// one thread arrive in the order posted. Returns false, and does nothing, when
// the window does not exist (never registered, or already unregistered).
bool PostMessageA(WindowHandle window, MessageId id, WParam wParam, LParam lParam);

}  // namespace messages
