#include "messages/window_messages.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace messages {
namespace {

constexpr MessageId kFirstRegisteredId = 0xC000;
constexpr MessageId kLastRegisteredId = 0xFFFF;

struct Registry {
  std::mutex lock;
  std::map<std::string, MessageId, std::less<>> messages;
  std::unordered_map<WindowHandle, MessageSink*> windows;
  WindowHandle lastWindow = 0;
};

Registry& TheRegistry() {
  // Never destroyed: a receive thread may still post while static objects go.
  static auto* registry = new Registry;
  return *registry;
}

}  // namespace

WindowHandle RegisterWindow(MessageSink* sink) {
  if (sink == nullptr) return 0;
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  const WindowHandle handle = ++r.lastWindow;
  r.windows.emplace(handle, sink);
  return handle;
}

void UnregisterWindow(WindowHandle window) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  r.windows.erase(window);
}

MessageId RegisterWindowMessageA(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  if (auto it = r.messages.find(name); it != r.messages.end()) return it->second;
  const auto next = static_cast<MessageId>(kFirstRegisteredId + r.messages.size());
  if (next > kLastRegisteredId) return 0;
  r.messages.emplace(name, next);
  return next;
}

bool PostMessageA(WindowHandle window, MessageId id, WParam wParam, LParam lParam) {
  Registry& r = TheRegistry();
  // The sink is called under the lock so that UnregisterWindow cannot return
  // while a delivery into that sink is still running. Sinks only queue, so the
  // lock is held for a moment.
  std::lock_guard guard(r.lock);
  auto it = r.windows.find(window);
  if (it == r.windows.end()) return false;
  it->second->Deliver(PostedMessage{id, wParam, lParam});
  return true;
}

}  // namespace messages
