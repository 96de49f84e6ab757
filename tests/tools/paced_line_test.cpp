// Line pacing, on a clock the test moves: when each byte is due.

#include "tools/module_model/paced_line.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"

namespace {

using module_model::PacedLine;
using test_support::Bytes;
using test_support::Hex;
using namespace std::chrono_literals;

// A fixed instant on the line's own clock that every test measures from; no test reads a real
// clock.
const PacedLine::Clock::time_point kStart{1s};

// One byte is ten bit times. At 9600 baud that is 10 / 9600 s = 1,041,666.67 ns, and the expected
// 1,041,666 ns shows the fraction is dropped, not rounded. The same holds at 115200 (86,805.56 ns)
// and at 1200 (8,333,333.33 ns).
TEST(PacedLine, OneByteTakesTenBitTimes) {
  EXPECT_EQ(PacedLine(9600).ByteTime(), 1'041'666ns);
  EXPECT_EQ(PacedLine(115200).ByteTime(), 86'805ns);
  EXPECT_EQ(PacedLine(1200).ByteTime(), 8'333'333ns);
}

// A byte becomes due only once the line has carried it. One nanosecond before kStart + byte
// nothing is handed out. A TakeDue far past the last due time returns every remaining byte at
// once, in order.
TEST(PacedLine, EachByteIsDueWhenTheLineHasCarriedIt) {
  PacedLine line(9600);
  const auto byte = line.ByteTime();
  EXPECT_FALSE(line.NextDue().has_value());

  line.Send(kStart, Hex("01 02 03"));
  EXPECT_EQ(line.NextDue(), kStart + byte);
  EXPECT_TRUE(line.TakeDue(kStart + byte - 1ns).empty());
  EXPECT_EQ(line.TakeDue(kStart + byte), Hex("01"));
  EXPECT_EQ(line.TakeDue(kStart + 3 * byte + 1s), Hex("02 03"));
  EXPECT_TRUE(line.Empty());
}

// The second Send comes while two bytes are still queued. Its 200 ms pause starts when the line
// finishes them, at kStart + 2 byte, and not at kStart. Its own byte then adds one more byte time.
TEST(PacedLine, WhatIsSentWhileTheLineIsBusyFollowsAfterThePause) {
  PacedLine line(9600);
  const auto byte = line.ByteTime();
  line.Send(kStart, Hex("01 02"));
  line.Send(kStart, Hex("03"), 200ms);  // the second part of a split answer
  EXPECT_EQ(line.TakeDue(kStart + 2 * byte + 200ms), Hex("01 02"));
  EXPECT_EQ(line.NextDue(), kStart + 3 * byte + 200ms);
  EXPECT_EQ(line.TakeDue(kStart + 3 * byte + 200ms), Hex("03"));
}

// After the TakeDue at +1 s the line is idle. A send at +5 s therefore counts its 10 ms pause and
// its byte time from +5 s, not from when the earlier byte finished.
TEST(PacedLine, AnIdleLineStartsAtTheTimeOfSending) {
  PacedLine line(115200);
  const auto byte = line.ByteTime();
  line.Send(kStart, Hex("01"));
  EXPECT_EQ(line.TakeDue(kStart + 1s), Hex("01"));
  line.Send(kStart + 5s, Hex("02"), 10ms);
  EXPECT_EQ(line.NextDue(), kStart + 5s + 10ms + byte);
}

}  // namespace
