// The main window on Windows, driven like a user against the COM ports the
// test run names (tests/support/wine_test_ports.h): the module's port, and a
// pair of wired ports whose far end the test answers on itself. Under Wine
// these lead to the emulated module's and a socat pair's pseudo-terminals.

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "frames/default_settings.h"
#include "frames/frames.h"
#include "platform/line_settings.h"
#include "platform/port_names.h"
#include "platform/serial_device.h"
#include "tests/support/wine_test_ports.h"
#include "tests/support/qt/main_window_access.h"
#include "tests/support/qt/window_driver.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"

namespace {

using namespace test_support;
using Access = MainWindowTestAccess;
using test_support::ReadBack;

// Builds on WindowDriver, whose m_form, ShowWindow, Panel and Click the tests below use.
class MainWindowOnCom : public WindowDriver {
 protected:
  // Picks `port` in the list, sets the line to 115200 Bd (the module's
  // pace under test), and clicks Open.
  testing::AssertionResult OpenPort(std::uint32_t port) {
    // The list shows short names, and findText needs an exact match, so a port missing from the
    // list fails before any click.
    const QString name = QString::fromStdString(platform::ShortPortName(port));
    const int index = m_form->suiComboBox_PcPort->findText(name);
    if (index < 0) return testing::AssertionFailure() << name.toStdString() << " is not listed";
    m_form->suiComboBox_PcPort->SetItemIndex(index);
    // Index 7 of the baud-rate list is "115200". The parity is left at the resource's default,
    // "NO".
    m_form->suiComboBox_PcBaudRate->SetItemIndex(7);  // 115200
    QTest::mouseClick(m_form->suiButton_OpenPort, Qt::LeftButton);
    // Only a successful open shows kOpened. Otherwise the failure message quotes the window's own
    // port-error tooltip.
    if (Panel(0) != kOpened) {
      return testing::AssertionFailure()
             << name.toStdString() << " did not open: " << Access::PortError(*m_form).toStdString();
    }
    return testing::AssertionSuccess();
  }
};

// ---------------------------------------------------------------- the module

class WithTheModule : public MainWindowOnCom {
 protected:
  // Without the environment variable, every test in this suite is skipped, not failed, and
  // m_module stays 0.
  void SetUp() override {
    const auto port = test_support::PortFromEnvironment("VESK7T_TEST_MODULE");
    if (!port) GTEST_SKIP() << test_support::kNoModule;
    m_module = *port;
  }
  std::uint32_t m_module = 0;
};

// previous starts at 0, so every number must be at least 1 and strictly rising, which also rules
// out duplicates. The order is numeric, not text: "COM3 COM12" passes even though "COM12" sorts
// before "COM3" as text.
TEST_F(WithTheModule, StartUpListsTheModulesPortInAscendingOrderAndShowsTheClosedState) {
  TMainForm& form = ShowWindow();
  const QStringList items = form.suiComboBox_PcPort->Items();
  EXPECT_TRUE(items.contains(QString::fromStdString(platform::ShortPortName(m_module))))
      << items.join(QLatin1Char(' ')).toStdString();
  long previous = 0;
  for (const QString& item : items) {
    const auto number = platform::ParsePortName(item.toStdString());
    ASSERT_TRUE(number.has_value()) << item.toStdString();
    EXPECT_GT(static_cast<long>(*number), previous) << items.join(QLatin1Char(' ')).toStdString();
    previous = static_cast<long>(*number);
  }
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Open"));
  EXPECT_FALSE(form.btn_ReadAll->isEnabled());
}

TEST_F(WithTheModule, OpenAndCloseFollowThePort) {
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(OpenPort(m_module));
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Close"));
  EXPECT_TRUE(form.btn_ReadAll->isEnabled());
  EXPECT_FALSE(form.suiComboBox_PcPort->isEnabled());

  // Click is used here, not OpenPort, because the port is already open and this click must close
  // it.
  Click(form.suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Open"));
  // Closed means closed: another program may have the port now.
  EXPECT_TRUE(platform::OpenSerialPort(platform::PortName(m_module)).ok());
  ASSERT_TRUE(OpenPort(m_module));
}

TEST_F(WithTheModule, WriteAllThenReadAllBringBackTheValuesSent) {
  ShowWindow();
  ASSERT_TRUE(OpenPort(m_module));
  EXPECT_TRUE(WriteAllThenReadAllBringBack(test_support::ThirdRecord()));
}

// The expected wording is the Windows sharing error, "Access is denied", so the test is skipped
// under Wine. Click is used instead of OpenPort because the open is meant to fail.
TEST_F(WithTheModule, APortAnotherProgramHoldsStaysClosedAndSaysWhyInTheSystemsWords) {
  if (test_support::UnderWine()) GTEST_SKIP() << test_support::kWineSkips;
  TMainForm& form = ShowWindow();
  platform::Result<platform::SerialHandle> held = platform::OpenSerialPort(platform::PortName(m_module));
  ASSERT_TRUE(held.ok()) << held.error.text;
  const int index =
      form.suiComboBox_PcPort->findText(QString::fromStdString(platform::ShortPortName(m_module)));
  ASSERT_GE(index, 0);
  form.suiComboBox_PcPort->SetItemIndex(index);
  Click(form.suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_TRUE(Access::PortError(form).contains(QStringLiteral("Access is denied")))
      << Access::PortError(form).toStdString();
}

// ---------------------------------------------------------------- a wired pair

// The window on the first port of the wired pair; the test is the module on
// the second.
class WithAWiredPair : public MainWindowOnCom {
 protected:
  // The far end is opened and set to 115200 Bd with no parity before the window opens the first
  // port. This matches OpenPort's rate and the default "NO" parity, so both ends agree on the
  // line.
  void SetUp() override {
    const auto line = test_support::LinePorts();
    if (!line) GTEST_SKIP() << test_support::kNoLine;
    platform::Result<platform::SerialHandle> end =
        platform::OpenSerialPort(platform::PortName(line->second));
    ASSERT_TRUE(end.ok()) << end.error.text;
    m_far = std::move(end.value);
    ASSERT_TRUE(platform::SetLine(*m_far, {115200, platform::Parity::kNone}).ok());
    ShowWindow();
    ASSERT_TRUE(OpenPort(line->first));
  }
  // The window and its port go first; m_far closes later, when the fixture is destroyed.
  void TearDown() override { m_form.reset(); }

  // Retries partial writes until the whole frame is out. Each attempt waits up to kPatienceMs. An
  // error or a write of zero bytes returns false, so the caller never waits on a frame that was
  // never sent.
  bool Send(const Frame& frame) {
    std::span<const std::uint8_t> rest(frame);
    while (!rest.empty()) {
      const auto sent = platform::WriteAttempt(*m_far, rest, std::chrono::milliseconds(kPatienceMs));
      if (!sent.ok() || sent.value == 0) return false;
      rest = rest.subspan(sent.value);
    }
    return true;
  }

  // What the window sent, once `count` bytes have come.
  std::vector<std::uint8_t> Received(std::size_t count) {
    std::vector<std::uint8_t> got;
    (void)QTest::qWaitFor(
        [&] {
          std::uint8_t buffer[64];
          const auto n = platform::ReadWaiting(*m_far, buffer);
          if (n.ok()) got.insert(got.end(), buffer, buffer + n.value);
          return got.size() >= count;
        },
        kPatienceMs);
    return got;
  }

  platform::SerialHandle m_far;
};

TEST_F(WithAWiredPair, NoReplyShowsTimeOutAtTheThirdTickAndNotBefore) {
  Click(m_form->btn_ReadAll);
  const Frame& request = ReadRequest();
  EXPECT_EQ(Received(request.size()), std::vector<std::uint8_t>(request.begin(), request.end()));
  // Handles anything still pending before the ticks are counted, so no stray event ends the watch
  // early.
  QCoreApplication::processEvents();
  EXPECT_TRUE(TimesOutAtTheThirdTick());
}

TEST_F(WithAWiredPair, AnAnswerIsCheckedThenLoaded) {
  TMainForm& form = *m_form;
  // This snapshot is what the form must still show after the answer with the bad checksum.
  const ModuleSettings before = Access::FillSettings(form);

  Click(form.btn_ReadAll);
  ASSERT_TRUE(Send(test_support::AnswerWithBadChecksum(test_support::OtherRecord())));
  ASSERT_TRUE(AwaitResult(kCheckSum));
  EXPECT_TRUE(test_support::SameParameters(Access::FillSettings(form), before));

  Click(form.btn_ReadAll);
  ASSERT_TRUE(Send(test_support::AnswerFrame(test_support::OtherRecord())));
  ASSERT_TRUE(AwaitResult(kSuccessful));
  // After a good answer the watch is idle, with ReplyWait at -1, so later ticks cannot report a
  // time-out.
  EXPECT_EQ(Access::ReplyWait(form), -1);
  EXPECT_TRUE(
      test_support::SameParameters(Access::FillSettings(form), ReadBack(test_support::OtherRecord())));
}

}  // namespace
