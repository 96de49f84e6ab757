// VeskSerial on Windows against a module on a COM port (under Wine: a COM
// port of the prefix linked to the pseudo-terminal of a running
// vesk7t-module), as the window uses it.

#include <gtest/gtest.h>

#include "frames/frames.h"
#include "platform/line_settings.h"
#include "tests/support/offered_line_settings.h"
#include "protocol/VeskSerial.h"
#include "tests/support/wine_test_ports.h"
#include "tests/support/notification_window.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"

namespace {

using messages::WParam;
using Verdicts = std::vector<WParam>;
// The verdict a notification carries when an answer matched its request. Every answer in these
// tests must carry it.
constexpr WParam kMatched = 0;

class ModuleOverCom : public testing::Test {
 protected:
  void SetUp() override {
    const auto port = test_support::PortFromEnvironment("VESK7T_TEST_MODULE");
    // Without a module port in the environment, the test is skipped rather than failed.
    if (!port) GTEST_SKIP() << test_support::kNoModule;
    m_serial.SetNotify(m_window.Handle(), m_window.MessageId());
    // Config returns 1 on success. The port is opened at 115200 with no parity, and on failure the
    // message shows LastErrorText.
    ASSERT_EQ(m_serial.Config(*port, 115200, test_support::kNoParity), 1) << m_serial.LastErrorText();
  }

  test_support::NotificationWindow m_window;
  VeskSerial m_serial;
};

TEST_F(ModuleOverCom, WriteAllThenReadAllBringTheWrittenRecord) {
  const ModuleSettings written = test_support::OtherRecord();
  ASSERT_EQ(m_serial.WriteAll(&written), 1) << m_serial.LastErrorText();
  ASSERT_TRUE(m_window.WaitForCount(1));
  // After the write's answer, the stored record holds the write command and the written
  // parameters.
  EXPECT_EQ(m_serial.Settings().Cmd, frames::kCommandWrite);
  EXPECT_TRUE(test_support::SameParameters(m_serial.Settings(), written));

  ASSERT_EQ(m_serial.ReadAll(), 1) << m_serial.LastErrorText();
  ASSERT_TRUE(m_window.WaitForCount(2));
  EXPECT_EQ(m_window.Verdicts(), (Verdicts{kMatched, kMatched}));
  // The read's answer brings the same parameters under the read command, so the module kept what
  // was written.
  EXPECT_EQ(m_serial.Settings().Cmd, frames::kCommandRead);
  EXPECT_TRUE(test_support::SameParameters(m_serial.Settings(), written));
}

TEST_F(ModuleOverCom, ManyRoundTripsEachBringOneMatchingAnswer) {
  constexpr std::size_t kRounds = 40;
  // Counting from 1 lets each round wait for the running total. So every request waits for its own
  // answer before the next is sent.
  for (std::size_t i = 1; i <= kRounds; ++i) {
    ASSERT_EQ(m_serial.ReadAll(), 1) << m_serial.LastErrorText();
    ASSERT_TRUE(m_window.WaitForCount(i)) << "answer " << i;
  }
  EXPECT_EQ(m_window.Verdicts(), Verdicts(kRounds, kMatched));
  EXPECT_EQ(m_window.Strangers(), 0U);
}

}  // namespace
