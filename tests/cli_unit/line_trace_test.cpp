// --trace's lines: the time since the start to the microsecond, the port, the
// direction and what went, each a whole line.

#include "tools/cli/line_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/bytes.h"

namespace {

using protocol::ModuleLink;
using test_support::Bytes;
using Kind = ModuleLink::Traffic::Kind;

// Each case pairs one Traffic with its offset from the start and the exact text expected. The
// third Traffic member is a byte count that only kDropped prints: 1 gives "byte" and 4096 gives
// "bytes".
TEST(LineTrace, EachKindOfTrafficHasItsLine) {
  // The kBytes case passes only the first two bytes of this frame, so its line ends in "AF AF".
  const Bytes frame = test_support::Hex("AF AF 00 0D 0A");
  // Only the kLine case prints this setting: 19200 and kEven show as "19200 Bd, parity even".
  const cli::LineSetting line{19200, platform::Parity::kEven};
  struct Case {
    ModuleLink::Traffic traffic;
    std::chrono::microseconds at;
    std::string expected;
  };
  const Case cases[] = {
      {{Kind::kSent, frame, 0}, std::chrono::microseconds(12'345), "+12.345 ms COM5 -> AF AF 00 0D 0A\n"},
      {{Kind::kFrame, frame, 0}, std::chrono::microseconds(7), "+0.007 ms COM5 <- AF AF 00 0D 0A\n"},
      {{Kind::kBytes, std::span(frame).first(2), 0},
       std::chrono::microseconds(1'000'000),
       "+1000.000 ms COM5 <- not a frame: AF AF\n"},
      {{Kind::kDropped, {}, 1}, std::chrono::microseconds(0), "+0.000 ms COM5 <- 1 byte dropped unread\n"},
      {{Kind::kDropped, {}, 4096},
       std::chrono::microseconds(0),
       "+0.000 ms COM5 <- 4096 bytes dropped unread\n"},
      {{Kind::kLine, {}, 0}, std::chrono::microseconds(999), "+0.999 ms COM5 -- 19200 Bd, parity even\n"},
  };
  // Offsets print as milliseconds with three decimals. For example, 12'345 µs gives "+12.345 ms",
  // 7 µs gives "+0.007 ms" and 1'000'000 µs gives "+1000.000 ms".
  for (const Case& c : cases) EXPECT_EQ(cli::TraceLine(c.at, "COM5", c.traffic, line), c.expected);
}

}  // namespace
