// The Linux port watch: one thread that sleeps in poll() on three
// descriptors: udev's monitor of tty devices (an adapter plugged in or
// pulled out, reported once udev's rules have given the node its group),
// inotify on the port directory (an emulated module publishing or
// withdrawing its COM<n> link), and the stop event.

#include <libudev.h>
#include <poll.h>
#include <sys/inotify.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/event.h"
#include "platform/linux/handles.h"
#include "platform/linux/port_names.h"
#include "platform/port_watch.h"
#include "platform/posix/unique_fd.h"
#include "platform/system_error.h"

namespace platform {

namespace {

// What makes a link come or go in the port directory; lock files being
// opened and closed (every probe does that) are not among it.
constexpr std::uint32_t kDirectoryChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                            IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// While the port directory does not exist: its nearest existing ancestor,
// for the moment it (or a level above it) is made.
constexpr std::uint32_t kAncestorChanges = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;

}  // namespace

struct PortWatch {
  std::function<void()> changed;
  EventHandle stop;
  udev* context = nullptr;
  udev_monitor* monitor = nullptr;
  UniqueFd inotify;
  std::filesystem::path directory;
  int directoryWatch = -1;
  int ancestorWatch = -1;
  std::thread thread;

  ~PortWatch() {
    if (monitor != nullptr) udev_monitor_unref(monitor);
    if (context != nullptr) udev_unref(context);
  }

  // Watches the port directory, else the nearest level of its path that
  // exists, so its creation is seen and the directory watched from then on.
  void WatchDirectory() {
    if (!inotify.Valid() || directoryWatch >= 0) return;
    directoryWatch = inotify_add_watch(inotify.Get(), directory.c_str(), kDirectoryChanges);
    std::filesystem::path level = directory;
    int ancestor = -1;
    while (directoryWatch < 0 && level.has_parent_path() && level != level.root_path()) {
      level = level.parent_path();
      ancestor = inotify_add_watch(inotify.Get(), level.c_str(), kAncestorChanges);
      if (ancestor >= 0) break;
    }
    if (ancestorWatch >= 0 && ancestorWatch != ancestor) inotify_rm_watch(inotify.Get(), ancestorWatch);
    ancestorWatch = ancestor;
  }

  // Reads every pending inotify event; notices a port directory that went.
  void DrainDirectoryEvents() {
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
      const ssize_t got = ::read(inotify.Get(), buffer.data(), buffer.size());
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        if (event->wd == directoryWatch && (event->mask & IN_IGNORED) != 0) directoryWatch = -1;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    WatchDirectory();
  }

  // True when udev reported at least one device.
  bool DrainDeviceEvents() {
    bool any = false;
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
      udev_device_unref(device);
      any = true;
    }
    return any;
  }

  void Run() {
    for (;;) {
      std::array<pollfd, 3> waits{{
          {stop->fd, POLLIN, 0},
          {monitor != nullptr ? udev_monitor_get_fd(monitor) : -1, POLLIN, 0},
          {inotify.Get(), POLLIN, 0},
      }};
      if (::poll(waits.data(), waits.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (waits[0].revents != 0) return;
      bool any = false;
      if ((waits[1].revents & POLLIN) != 0) any = DrainDeviceEvents();
      if ((waits[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        // A broken monitor would wake us for ever: go on without it.
        udev_monitor_unref(std::exchange(monitor, nullptr));
      }
      if ((waits[2].revents & POLLIN) != 0) {
        DrainDirectoryEvents();
        any = true;
      }
      if ((waits[2].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) inotify.Reset();
      if (any) changed();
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

  watch->context = udev_new();
  if (watch->context != nullptr) {
    watch->monitor = udev_monitor_new_from_netlink(watch->context, "udev");
    if (watch->monitor != nullptr &&
        (udev_monitor_filter_add_match_subsystem_devtype(watch->monitor, "tty", nullptr) < 0 ||
         udev_monitor_enable_receiving(watch->monitor) < 0)) {
      udev_monitor_unref(std::exchange(watch->monitor, nullptr));
    }
  }
  watch->inotify.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  const int inotifyError = errno;
  watch->directory = PortDirectory();
  watch->WatchDirectory();
  if (watch->monitor == nullptr && !watch->inotify.Valid()) {
    return {{}, ErrorFromSystem(inotifyError, "port watch")};
  }
  PortWatch* running = watch.get();
  watch->thread = std::thread([running] { running->Run(); });
  return {std::move(watch), {}};
}

}  // namespace platform
