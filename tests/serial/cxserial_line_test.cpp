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
    const auto line = wine_test::LinePorts();
    if (!line) GTEST_SKIP() << wine_test::kNoLine;
    std::tie(a_, b_) = *line;
    ASSERT_EQ(near_.Open(a_, 115200, line_test::kNoParity), 1) << near_.LastErrorText();
    ASSERT_EQ(far_.Open(b_, 115200, line_test::kNoParity), 1) << far_.LastErrorText();
    // What an earlier test left on the line comes now or not at all.
    for (std::size_t seen = SIZE_MAX; seen != near_.Bytes().size() + far_.Bytes().size();) {
      seen = near_.Bytes().size() + far_.Bytes().size();
      std::this_thread::sleep_for(200ms);
    }
    near_.Clear();
    far_.Clear();
  }

  static void Send(CXSerial& s, const Bytes& bytes) {
    ASSERT_EQ(s.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1) << s.LastErrorText();
  }

  std::uint32_t a_ = 0;
  std::uint32_t b_ = 0;
  RecordingSerial near_;
  RecordingSerial far_;
};

TEST_F(WiredSerials, EveryByteArrivesOnceInOrderOnTheReceiveThread) {
  const Bytes there = Pattern(5000, 7);  // more than one 1024-byte read
  const Bytes back = Pattern(3000, 13);
  std::thread other([&] { Send(far_, back); });
  Send(near_, there);
  other.join();
  ASSERT_TRUE(far_.WaitForBytes(there.size()));
  ASSERT_TRUE(near_.WaitForBytes(back.size()));
  std::this_thread::sleep_for(100ms);  // and not a byte more
  EXPECT_EQ(far_.Bytes(), there);
  EXPECT_EQ(near_.Bytes(), back);
  const auto callers = far_.Callers();
  EXPECT_TRUE(std::all_of(callers.begin(), callers.end(),
                          [&](std::thread::id id) { return id == callers.front(); }));
  EXPECT_NE(callers.front(), std::this_thread::get_id());
}

TEST_F(WiredSerials, TwoWritersNeverInterleaveTheirBlocks) {
  constexpr std::size_t kBlock = 3000;
  constexpr int kBlocksEach = 4;
  auto writer = [&](std::uint8_t letter) {
    const Bytes mine(kBlock, letter);
    for (int i = 0; i < kBlocksEach; ++i) Send(near_, mine);
  };
  std::thread a(writer, 'A');
  std::thread b(writer, 'B');
  a.join();
  b.join();
  ASSERT_TRUE(far_.WaitForBytes(2 * kBlock * kBlocksEach));
  const Bytes received = far_.Bytes();
  EXPECT_TRUE(InWholeBlocks(received, kBlock));
}

TEST_F(WiredSerials, ConfigOnTheOpenPortKeepsTheThreadAndReopenWorks) {
  Send(far_, {'a', 'b'});
  ASSERT_TRUE(near_.WaitForBytes(2));
  EXPECT_EQ(near_.Config(a_, 9600, line_test::kNoParity), 1) << near_.LastErrorText();
  EXPECT_EQ(near_.SetParams(57600, line_test::kNoParity), 1) << near_.LastErrorText();
  Send(far_, {'c'});
  ASSERT_TRUE(near_.WaitForBytes(3));
  EXPECT_EQ(near_.Bytes(), (Bytes{'a', 'b', 'c'}));

  // Open on the same number closes and opens anew; the line works again.
  ASSERT_EQ(near_.Open(a_, 115200, line_test::kNoParity), 1) << near_.LastErrorText();
  EXPECT_EQ(near_.ThreadExitCode(), CXSerial::kExitStopped);
  Send(far_, {'d'});
  ASSERT_TRUE(near_.WaitForBytes(4));
  Send(near_, {'e'});
  ASSERT_TRUE(far_.WaitForBytes(1));
  EXPECT_EQ(far_.Bytes(), Bytes{'e'});
}

TEST_F(WiredSerials, NothingIsHandedOverOnceCloseHasReturned) {
  // The receive thread sleeps on a pending read: Close must still end it.
  EXPECT_EQ(near_.Close(), 1);
  EXPECT_EQ(near_.ThreadExitCode(), CXSerial::kExitStopped);
  near_.ForbidCalls();
  Send(far_, Pattern(500, 3));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(near_.ForbiddenCalls(), 0);
  // Free again: it opens, and the bytes sent meanwhile were purged.
  EXPECT_EQ(PortExists(a_), 1);
  ASSERT_EQ(near_.Open(a_, 115200, line_test::kNoParity), 1) << near_.LastErrorText();
}

TEST_F(WiredSerials, ThreadExitCodesAndAFailedWait) {
  EXPECT_EQ(near_.StopThread(), 1);
  EXPECT_EQ(near_.ThreadExitCode(), CXSerial::kExitStopped);
  // The stop event is gone: the wait cannot be made, the body ends with 4.
  EXPECT_EQ(RecordingSerial::ThreadProc(&near_), CXSerial::kExitWaitFailed);
  EXPECT_EQ(near_.IsOpen(), 1);
  EXPECT_EQ(near_.Close(), 1);
}

TEST_F(WiredSerials, HeldPortsAreRefused) {
  if (wine_test::UnderWine()) GTEST_SKIP() << wine_test::kWineSkips;
  EXPECT_EQ(PortExists(a_), 0);
  RecordingSerial other;
  EXPECT_EQ(other.Open(a_, 9600, line_test::kNoParity), 0);
  EXPECT_EQ(other.IsOpen(), 0);
  EXPECT_FALSE(other.LastErrorText().empty());
}

TEST(CXSerialOnWindows, MissingPortLeavesTheObjectClosed) {
  RecordingSerial s;
  EXPECT_EQ(PortExists(254), 0);
  EXPECT_EQ(s.Open(254, 9600, line_test::kNoParity), 0);
  EXPECT_EQ(s.IsOpen(), 0);
  EXPECT_EQ(s.LastErrorText().rfind("COM254: ", 0), 0U) << s.LastErrorText();
}

}  // namespace
