#pragma once
// What a wait owes its caller once the stop event is signalled, on every
// backend: it reports the stop whether bytes wait or not, so the caller can
// let the stop win, and a wait without a port waits for the stop alone.

#include <gtest/gtest.h>

#include "platform/event.h"
#include "platform/serial_device.h"

// `stop` is signalled; bytes may be waiting on `port`.
inline void ExpectTheStopToWin(platform::SerialDevice* port, const platform::Event* stop) {
  auto woke = platform::WaitForInputOrStop(port, stop);
  ASSERT_TRUE(woke.ok());
  EXPECT_TRUE(woke.value.stopSignalled);
  woke = platform::WaitForInputOrStop(nullptr, stop);
  ASSERT_TRUE(woke.ok());
  EXPECT_TRUE(woke.value.stopSignalled);
  EXPECT_FALSE(woke.value.portReady);
}
