// The Windows port watch: a thread that looks at the system's list of
// serial ports (the SERIALCOMM device map, which drivers fill as ports come
// and go) once a second and reports when it differs from the last look.

#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/event.h"
#include "platform/port_watch.h"
#include "platform/win32/handles.h"
#include "platform/win32/serial_comm_map.h"

namespace platform {

namespace {

constexpr DWORD kLookEveryMs = 1000;

}  // namespace

struct PortWatch {
  std::function<void()> changed;
  EventHandle stop;
  std::thread thread;

  void Run() {
    std::optional<std::vector<MappedPort>> last = SerialCommMap();
    while (WaitForSingleObject(stop->handle, kLookEveryMs) == WAIT_TIMEOUT) {
      std::optional<std::vector<MappedPort>> now = SerialCommMap();
      if (now == last) continue;
      last = std::move(now);
      changed();
    }
  }
};

template <>
void BackendRelease<PortWatch>::operator()(PortWatch* watch) const noexcept {
  if (watch == nullptr) return;
  if (watch->thread.joinable()) {
    SignalEvent(*watch->stop);
    watch->thread.join();
  }
  delete watch;
}

Result<PortWatchHandle> WatchPorts(std::function<void()> changed) {
  PortWatchHandle watch(new PortWatch);
  watch->changed = std::move(changed);
  Result<EventHandle> stop = MakeEvent();
  if (!stop.ok()) return {{}, stop.error};
  watch->stop = std::move(stop.value);
  PortWatch* running = watch.get();
  watch->thread = std::thread([running] { running->Run(); });
  return {std::move(watch), {}};
}

}  // namespace platform
