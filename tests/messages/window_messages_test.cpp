/*
 * Checks a message layer shaped like window messages: a name is registered once for a fixed
 * non-zero id, posts to a registered window reach its sink in order, and posts to an unregistered
 * or zero handle fail. One test races a poster thread against UnregisterWindow to show no delivery
 * follows its return.
 */
#include "messages/window_messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using messages::MessageId;
using messages::PostedMessage;

// Stores each delivered message under a mutex, because deliveries may come from another thread;
// Received copies the list under the same lock.
class RecordingSink : public messages::MessageSink {
 public:
  void Deliver(const PostedMessage& m) override {
    std::lock_guard guard(m_lock);
    m_received.push_back(m);
  }
  std::vector<PostedMessage> Received() {
    std::lock_guard guard(m_lock);
    return m_received;
  }

 private:
  std::mutex m_lock;
  std::vector<PostedMessage> m_received;
};

TEST(RegisterWindowMessage, SameNameSameNonZeroIdDifferentNamesDiffer) {
  const MessageId a = messages::RegisterWindowMessageA("Vesk7QSerial_MSG_RECV_1");
  const MessageId b = messages::RegisterWindowMessageA("Vesk7QSerial_MSG_RECV_1");
  const MessageId c = messages::RegisterWindowMessageA("another name");
  EXPECT_NE(a, 0u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  // Ids must lie at or above 0xC000, and an empty or null name gives 0, so 0 can mark failure.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(messages::RegisterWindowMessageA(""), 0u);
  EXPECT_EQ(messages::RegisterWindowMessageA(nullptr), 0u);
}

TEST(PostMessage, DeliversInOrderAndFailsHarmlesslyForAGoneWindow) {
  RecordingSink sink;
  const auto window = messages::RegisterWindow(&sink);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(messages::PostMessageA(window, 0xC123, 0, 0));
  EXPECT_TRUE(messages::PostMessageA(window, 0xC123, 1, 7));
  messages::UnregisterWindow(window);
  // Once unregistered, the handle is refused, as is handle 0, so neither post reaches the sink and
  // exactly two are counted below.
  EXPECT_FALSE(messages::PostMessageA(window, 0xC123, 0, 0));
  EXPECT_FALSE(messages::PostMessageA(0, 0xC123, 0, 0));

  const auto got = sink.Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(got[1].wParam, 1u);
  EXPECT_EQ(got[1].lParam, 7);

  // Handles are not reused, so a stale handle can never reach a new window.
  RecordingSink other;
  const auto next = messages::RegisterWindow(&other);
  EXPECT_NE(next, window);
  EXPECT_FALSE(messages::PostMessageA(window, 1, 0, 0));
  messages::UnregisterWindow(next);
}

TEST(PostMessage, NoDeliveryAfterUnregisterReturnsWhilePostersRace) {
  // A poster thread keeps posting while the window goes away; after
  // UnregisterWindow returns the sink must never be touched again.
  struct CountingSink : messages::MessageSink {
    std::atomic<bool> gone{false};
    std::atomic<int> lateDeliveries{0};
    std::atomic<int> deliveries{0};
    void Deliver(const PostedMessage&) override {
      if (gone) ++lateDeliveries;
      ++deliveries;
    }
  } sink;
  const auto window = messages::RegisterWindow(&sink);
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    std::uintptr_t n = 0;
    while (!stop) messages::PostMessageA(window, 0xC001, n++, 0);
  });
  while (sink.deliveries < 100) std::this_thread::yield();
  messages::UnregisterWindow(window);
  sink.gone = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  poster.join();
  EXPECT_EQ(sink.lateDeliveries, 0);
}

}  // namespace
