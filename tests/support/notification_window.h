#pragma once
// A registered window that collects the notifications a VeskSerial posts,
// from whichever thread posts them, and lets a test await them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "messages/window_messages.h"

namespace test_support {

inline constexpr std::chrono::seconds kPatience{15};

class NotificationWindow final : private messages::MessageSink {
 public:
  NotificationWindow()
      : m_id(messages::RegisterWindowMessageA("Vesk7QSerial_MSG_RECV_1")),
        m_handle(messages::RegisterWindow(this)) {}
  ~NotificationWindow() { messages::UnregisterWindow(m_handle); }
  NotificationWindow(const NotificationWindow&) = delete;
  NotificationWindow& operator=(const NotificationWindow&) = delete;

  messages::WindowHandle Handle() const { return m_handle; }
  messages::MessageId MessageId() const { return m_id; }

  // The wParams of the messages so far, in arrival order; fails the test on
  // a message that is not the notification as the assembler posts it.
  std::vector<messages::WParam> Verdicts() {
    std::lock_guard guard(m_lock);
    std::vector<messages::WParam> verdicts;
    for (const messages::PostedMessage& m : m_received) {
      EXPECT_EQ(m.id, m_id);
      EXPECT_EQ(m.lParam, 0);
      verdicts.push_back(m.wParam);
    }
    return verdicts;
  }

  // How many messages are not the notification as the assembler posts it.
  std::size_t Strangers() {
    std::lock_guard guard(m_lock);
    const auto stranger = [this](const messages::PostedMessage& m) {
      return m.id != m_id || m.lParam != 0;
    };
    return static_cast<std::size_t>(std::ranges::count_if(m_received, stranger));
  }

  // True once `count` messages have arrived; false when `patience` ran out.
  bool WaitForCount(std::size_t count, std::chrono::milliseconds patience = kPatience) {
    std::unique_lock guard(m_lock);
    return m_arrived.wait_for(guard, patience, [&] { return m_received.size() >= count; });
  }

  // True once `count` messages with wParam `verdict` have arrived; false when
  // `patience` ran out first.
  bool WaitForVerdicts(messages::WParam verdict, std::size_t count,
                       std::chrono::milliseconds patience = kPatience) {
    std::unique_lock guard(m_lock);
    return m_arrived.wait_for(guard, patience, [&] {
      return static_cast<std::size_t>(
                 std::ranges::count(m_received, verdict, &messages::PostedMessage::wParam)) >= count;
    });
  }

 private:
  void Deliver(const messages::PostedMessage& message) override {
    {
      std::lock_guard guard(m_lock);
      m_received.push_back(message);
    }
    m_arrived.notify_all();
  }

  messages::MessageId m_id;
  messages::WindowHandle m_handle;
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<messages::PostedMessage> m_received;
};

}  // namespace test_support
