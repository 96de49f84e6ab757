// CXSerial on Windows over two wired ports (under Wine: two COM ports of the
// prefix linked to a bridged pair of pseudo-terminals): one CXSerial on each
// end, so every byte one sends the other's receive thread must hand over.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/line_settings.h"
#include "tests/support/offered_line_settings.h"
#include "serial/CXSerial.h"
#include "tests/support/wine_test_ports.h"
#include "tests/serial/recording_serial.h"
#include "tests/serial/whole_blocks.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t n, std::uint8_t step) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * step);
  return b;
}

class WiredSerials : public testing::Test {
 protected:
  void SetUp() override {
    const auto line = test_support::LinePorts();
    if (!line) GTEST_SKIP() << test_support::kNoLine;
    std::tie(m_a, m_b) = *line;
    ASSERT_EQ(m_near.Open(m_a, 115200, test_support::kNoParity), 1) << m_near.LastErrorText();
    ASSERT_EQ(m_far.Open(m_b, 115200, test_support::kNoParity), 1) << m_far.LastErrorText();
    // What an earlier test left on the line comes now or not at all.
    for (std::size_t seen = SIZE_MAX; seen != m_near.Bytes().size() + m_far.Bytes().size();) {
      seen = m_near.Bytes().size() + m_far.Bytes().size();
      std::this_thread::sleep_for(200ms);
    }
    m_near.Clear();
    m_far.Clear();
  }

  static void Send(CXSerial& s, const Bytes& bytes) {
    ASSERT_EQ(s.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1) << s.LastErrorText();
  }

  std::uint32_t m_a = 0;
  std::uint32_t m_b = 0;
  RecordingSerial m_near;
  RecordingSerial m_far;
};

TEST_F(WiredSerials, EveryByteArrivesOnceInOrderOnTheReceiveThread) {
  const Bytes there = Pattern(5000, 7);  // more than one 1024-byte read
  const Bytes back = Pattern(3000, 13);
  std::thread other([&] { Send(m_far, back); });
  Send(m_near, there);
  other.join();
  ASSERT_TRUE(m_far.WaitForBytes(there.size()));
  ASSERT_TRUE(m_near.WaitForBytes(back.size()));
  std::this_thread::sleep_for(100ms);  // and not a byte more
  EXPECT_EQ(m_far.Bytes(), there);
  EXPECT_EQ(m_near.Bytes(), back);
  const auto callers = m_far.Callers();
  EXPECT_TRUE(std::all_of(callers.begin(), callers.end(),
                          [&](std::thread::id id) { return id == callers.front(); }));
  EXPECT_NE(callers.front(), std::this_thread::get_id());
}

TEST_F(WiredSerials, TwoWritersNeverInterleaveTheirBlocks) {
  constexpr std::size_t kBlock = 3000;
  constexpr int kBlocksEach = 4;
  auto writer = [&](std::uint8_t letter) {
    const Bytes mine(kBlock, letter);
    for (int i = 0; i < kBlocksEach; ++i) Send(m_near, mine);
  };
  std::thread a(writer, 'A');
  std::thread b(writer, 'B');
  a.join();
  b.join();
  ASSERT_TRUE(m_far.WaitForBytes(2 * kBlock * kBlocksEach));
  const Bytes received = m_far.Bytes();
  EXPECT_TRUE(InWholeBlocks(received, kBlock));
}

TEST_F(WiredSerials, ConfigOnTheOpenPortKeepsTheThreadAndReopenWorks) {
  Send(m_far, {'a', 'b'});
  ASSERT_TRUE(m_near.WaitForBytes(2));
  EXPECT_EQ(m_near.Config(m_a, 9600, test_support::kNoParity), 1) << m_near.LastErrorText();
  EXPECT_EQ(m_near.SetParams(57600, test_support::kNoParity), 1) << m_near.LastErrorText();
  Send(m_far, {'c'});
  ASSERT_TRUE(m_near.WaitForBytes(3));
  EXPECT_EQ(m_near.Bytes(), (Bytes{'a', 'b', 'c'}));

  // Open on the same number closes and opens anew; the line works again.
  ASSERT_EQ(m_near.Open(m_a, 115200, test_support::kNoParity), 1) << m_near.LastErrorText();
  EXPECT_EQ(m_near.ThreadExitCode(), CXSerial::kExitStopped);
  Send(m_far, {'d'});
  ASSERT_TRUE(m_near.WaitForBytes(4));
  Send(m_near, {'e'});
  ASSERT_TRUE(m_far.WaitForBytes(1));
  EXPECT_EQ(m_far.Bytes(), Bytes{'e'});
}

TEST_F(WiredSerials, NothingIsHandedOverOnceCloseHasReturned) {
  // The receive thread sleeps on a pending read: Close must still end it.
  EXPECT_EQ(m_near.Close(), 1);
  EXPECT_EQ(m_near.ThreadExitCode(), CXSerial::kExitStopped);
  m_near.ForbidCalls();
  Send(m_far, Pattern(500, 3));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(m_near.ForbiddenCalls(), 0);
  // Free again: it opens, and the bytes sent meanwhile were purged.
  EXPECT_EQ(PortExists(m_a), 1);
  ASSERT_EQ(m_near.Open(m_a, 115200, test_support::kNoParity), 1) << m_near.LastErrorText();
}

TEST_F(WiredSerials, ThreadExitCodesAndAFailedWait) {
  EXPECT_EQ(m_near.StopThread(), 1);
  EXPECT_EQ(m_near.ThreadExitCode(), CXSerial::kExitStopped);
  // The stop event is gone: the wait cannot be made, the body ends with 4.
  EXPECT_EQ(RecordingSerial::ThreadProc(&m_near), CXSerial::kExitWaitFailed);
  EXPECT_EQ(m_near.IsOpen(), 1);
  EXPECT_EQ(m_near.Close(), 1);
}

TEST_F(WiredSerials, HeldPortsAreRefused) {
  if (test_support::UnderWine()) GTEST_SKIP() << test_support::kWineSkips;
  EXPECT_EQ(PortExists(m_a), 0);
  RecordingSerial other;
  EXPECT_EQ(other.Open(m_a, 9600, test_support::kNoParity), 0);
  EXPECT_EQ(other.IsOpen(), 0);
  EXPECT_FALSE(other.LastErrorText().empty());
}

TEST(CXSerialOnWindows, MissingPortLeavesTheObjectClosed) {
  RecordingSerial s;
  EXPECT_EQ(PortExists(254), 0);
  EXPECT_EQ(s.Open(254, 9600, test_support::kNoParity), 0);
  EXPECT_EQ(s.IsOpen(), 0);
  EXPECT_EQ(s.LastErrorText().rfind("COM254: ", 0), 0U) << s.LastErrorText();
}

}  // namespace
