#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/event.h"
#include "platform/linux/handles.h"
#include "platform/system_error.h"

namespace platform {

template <>
void BackendRelease<Event>::operator()(Event* event) const noexcept {
  if (event == nullptr) return;
  if (event->fd >= 0) ::close(event->fd);
  delete event;
}

Result<EventHandle> MakeEvent() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) return {{}, ErrorFromSystem(errno, "event")};
  return {EventHandle(new Event{fd}), {}};
}

Error SignalEvent(Event& event) {
  // Nobody ever reads the counter, so it stays readable: a manual-reset event.
  const std::uint64_t one = 1;
  for (;;) {
    if (::write(event.fd, &one, sizeof one) == static_cast<ssize_t>(sizeof one)) return {};
    if (errno == EINTR) continue;
    // EAGAIN: the counter is already at its ceiling, so it is signalled anyway.
    if (errno == EAGAIN) return {};
    return ErrorFromSystem(errno, "event");
  }
}

bool IsSignalled(const Event& event) {
  pollfd p{event.fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

}  // namespace platform
