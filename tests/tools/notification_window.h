#pragma once
// A registered window that collects the notifications a VeskSerial posts,
// from whichever thread posts them, and lets a test await them.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/window_messages.h"

namespace tools_test {

inline constexpr std::chrono::seconds kPatience{15};

class NotificationWindow : private platform::MessageSink {
 public:
  NotificationWindow()
      : m_id(platform::RegisterWindowMessageA("Vesk7QSerial_MSG_RECV_1")),
        m_handle(platform::RegisterWindow(this)) {}
  ~NotificationWindow() { platform::UnregisterWindow(m_handle); }
  NotificationWindow(const NotificationWindow&) = delete;
  NotificationWindow& operator=(const NotificationWindow&) = delete;

  platform::WindowHandle Handle() const { return m_handle; }
  platform::MessageId MessageId() const { return m_id; }

  // The wParams of the notifications so far, in arrival order.
  std::vector<platform::WParam> Verdicts() {
    std::lock_guard guard(m_lock);
    return m_verdicts;
  }

  // True once `count` notifications have arrived; false when kPatience ran out.
  bool WaitForCount(std::size_t count) {
    std::unique_lock guard(m_lock);
    return m_arrived.wait_for(guard, kPatience, [&] { return m_verdicts.size() >= count; });
  }

  // Any message that is not the notification as the assembler posts it.
  std::size_t Strangers() {
    std::lock_guard guard(m_lock);
    return m_strangers;
  }

 private:
  void Deliver(const platform::PostedMessage& message) override {
    {
      std::lock_guard guard(m_lock);
      if (message.id == m_id && message.lParam == 0) {
        m_verdicts.push_back(message.wParam);
      } else {
        ++m_strangers;
      }
    }
    m_arrived.notify_all();
  }

  platform::MessageId m_id;
  platform::WindowHandle m_handle;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<platform::WParam> m_verdicts;
  std::size_t m_strangers = 0;
};

}  // namespace tools_test
