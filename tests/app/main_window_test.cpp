// The main window end to end: start-up, the port, the requests, the reply
// watch and the notification, driven like a user against the emulated module
// or a pseudo-terminal the test writes to itself.

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTime>
#include <QToolTip>
#include <QUrl>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "frames/codes.h"
#include "frames/default_settings.h"
#include "frames/frames.h"
#include "platform/port_names.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/serial_device.h"
#include "messages/window_messages.h"
#include "tests/support/qt/active_window.h"
#include "tests/support/qt/main_window_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"
#include "tests/support/row_name.h"
#include "ui/TApplication.h"

namespace app_test {
namespace {

using namespace test_support;

using Access = MainWindowTestAccess;
using platform::PseudoTerminal;
using test_support::ReadBack;

std::unique_ptr<PseudoTerminal> PublishedLine(std::uint32_t n) {
  platform::Result<std::unique_ptr<PseudoTerminal>> line = PseudoTerminal::Open();
  if (!line.ok() || !line.value->Publish(n).ok()) return nullptr;
  return std::move(line.value);
}

bool Send(PseudoTerminal& line, const Frame& frame) {
  return line.Write(frame, std::chrono::milliseconds(kPatienceMs)).ok();
}

// ---------------------------------------------------------------- start-up

TEST_F(MainWindowTest, StartUpListsTheOpenablePortsInAscendingOrderAndShowsTheClosedState) {
  std::vector<std::unique_ptr<PseudoTerminal>> lines;
  for (const std::uint32_t n : {200U, 3U, 12U, 5U}) {
    lines.push_back(PublishedLine(n));
    ASSERT_NE(lines.back(), nullptr);
  }
  // COM5 is held by another opener, COM7 leads nowhere: neither can be opened.
  platform::Result<platform::SerialHandle> held = platform::OpenSerialPort("COM5");
  ASSERT_TRUE(held.ok()) << held.error.text;
  std::filesystem::create_symlink("/dev/vesk7t-test-no-such-device", m_ports.Path() + "/COM7");

  const QTime before = QTime::currentTime();
  TMainForm& form = ShowWindow();
  const QTime after = QTime::currentTime();

  EXPECT_EQ(form.suiComboBox_PcPort->Items(), (QStringList{"COM3", "COM12", "COM200"}));
  EXPECT_EQ(form.suiComboBox_PcPort->ItemIndex(), 0);
  // Each item says where it leads; the closed list, where the chosen one does.
  const std::vector<std::string> devices = {lines[1]->DevicePath(), lines[2]->DevicePath(),
                                            lines[0]->DevicePath()};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(form.suiComboBox_PcPort->itemData(i, Qt::ToolTipRole).toString().toStdString(),
              devices[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(form.suiComboBox_PcPort->toolTip().toStdString(), devices[0]);

  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(Panel(1), QString());
  // The time of day, as 24-hour hours and minutes (the test program's en_US
  // locale would say "7:31 AM").
  const auto clock = [](QTime t) { return t.toString(QStringLiteral("HH:mm")); };
  EXPECT_TRUE(Panel(2) == clock(before) || Panel(2) == clock(after)) << Panel(2).toStdString();
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Open"));
  EXPECT_TRUE(PortControlsFit(false));
  EXPECT_TRUE(m_timerStarted);
  EXPECT_EQ(form.tmr1->Interval(), 1000);
  EXPECT_EQ(Access::ReplyWait(form), -1);
  EXPECT_NE(Access::RecvMessage(form), 0U);
  EXPECT_EQ(Access::RecvMessage(form), messages::RegisterWindowMessageA("Vesk7QSerial_MSG_RECV_1"));

  // Showing the window again lists nothing twice.
  form.hide();
  form.show();
  EXPECT_EQ(form.suiComboBox_PcPort->count(), 3);
}

// A port another program held at start-up joins the list once it is let go,
// without a restart.
TEST_F(MainWindowTest, APortHeldAtStartUpJoinsTheListOnceFreed) {
  const std::unique_ptr<PseudoTerminal> line = PublishedLine(5);
  ASSERT_NE(line, nullptr);
  platform::Result<platform::SerialHandle> held = platform::OpenSerialPort("COM5");
  ASSERT_TRUE(held.ok()) << held.error.text;
  TMainForm& form = ShowWindow();
  EXPECT_EQ(form.suiComboBox_PcPort->count(), 0);
  EXPECT_TRUE(Access::PortError(form).contains(
      QStringLiteral("Another program holds it: close that program, and the port joins the list.")))
      << Access::PortError(form).toStdString();
  Tick();
  EXPECT_EQ(form.suiComboBox_PcPort->count(), 0);  // still held

  held.value.reset();
  Tick();
  EXPECT_EQ(form.suiComboBox_PcPort->Items(), QStringList{"COM5"});
  EXPECT_EQ(form.suiComboBox_PcPort->ItemIndex(), 0);
  EXPECT_FALSE(Access::PortError(form).contains(QStringLiteral("Another program holds it")))
      << Access::PortError(form).toStdString();
}

// The port-state tooltip while no port is listed.
const QString kNoPorts = QStringLiteral(
    "No serial port was found (COM1 to COM255). Connect the module's serial adapter: "
    "its port appears in the list by itself.");

TEST_F(MainWindowTest, WithNoPortOpenAsksForPortZeroAndStaysClosed) {
  TMainForm& form = ShowWindow();
  ASSERT_EQ(form.suiComboBox_PcPort->count(), 0);
  EXPECT_EQ(form.suiComboBox_PcPort->toolTip(), QString());
  EXPECT_EQ(Access::PortError(form), kNoPorts);

  Click(form.suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(Panel(1), kBlank);
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Open"));
  EXPECT_FALSE(form.btn_ReadAll->isEnabled());
  EXPECT_TRUE(form.suiComboBox_PcPort->isEnabled());
  // The tooltip says there was nothing to open, not that COM0 is no port name.
  EXPECT_EQ(Access::PortError(form), kNoPorts);
}

TEST_F(MainWindowTest, PortsTheStartUpProbeLeavesOutAreNamedWithTheCauseInThePortStateTooltip) {
  std::vector<std::unique_ptr<PseudoTerminal>> lines;
  for (const std::uint32_t n : {3U, 5U}) {
    lines.push_back(PublishedLine(n));
    ASSERT_NE(lines.back(), nullptr);
  }
  platform::Result<platform::SerialHandle> held = platform::OpenSerialPort("COM5");
  ASSERT_TRUE(held.ok()) << held.error.text;

  TMainForm& form = ShowWindow();
  EXPECT_EQ(form.suiComboBox_PcPort->Items(), QStringList{"COM3"});
  EXPECT_EQ(Access::PortError(form).toStdString(),
            "Left out of the port list:\nCOM5 (" + lines[1]->DevicePath() +
                "): Device or resource busy. Another program holds it: close that program, and the port "
                "joins the list.");
}

TEST_F(MainWindowTest, ShowStatusChangesOnlyThePanelsThatExist) {
  TMainForm& form = ShowWindow();
  Access::ShowStatus(form, QStringLiteral("result"), 1);
  const QStringList panels = {Panel(0), Panel(1), Panel(2)};
  for (const int panel : {3, 4, 255, -1}) {
    Access::ShowStatus(form, QStringLiteral("x"), panel);
    EXPECT_EQ((QStringList{Panel(0), Panel(1), Panel(2)}), panels) << "panel " << panel;
  }
}

// ---------------------------------------------------------------- the port

TEST_F(MainWindowTest, OpenAndCloseFollowThePort) {
  ASSERT_TRUE(StartModule(m_module));
  ASSERT_GE(m_module.Number(), 10U);  // the number after "M" has several digits
  TMainForm& form = ShowWindow();
  form.suiComboBox_PcBaudRate->SetItemIndex(7);  // 115200
  form.suiComboBox_PcParity->SetItemIndex(2);    // EVEN: a virtual line takes any
  Access::ShowStatus(form, QStringLiteral("earlier result"), 1);

  ASSERT_TRUE(OpenPort(m_module.Name()));
  EXPECT_EQ(Panel(1), QStringLiteral("earlier result"));
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Close"));
  EXPECT_TRUE(PortControlsFit(true));
  EXPECT_TRUE(form.suiButton_OpenPort->isEnabled());
  EXPECT_EQ(Access::PortError(form), QString());

  Click(form.suiButton_OpenPort);
  EXPECT_TRUE(ShowsThePortClosed());

  // Closed means closed: another program may have the port now.
  EXPECT_TRUE(platform::OpenSerialPort(m_module.Name()).ok());
  // And it opens again.
  ASSERT_TRUE(OpenPort(m_module.Name()));
}

TEST_F(MainWindowTest, APortThatCannotBeOpenedLeavesTheWindowClosedAndSaysWhyInTheTooltip) {
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowWindow();
  // Another program takes the port after the list was made.
  platform::Result<platform::SerialHandle> held = platform::OpenSerialPort(m_module.Name());
  ASSERT_TRUE(held.ok()) << held.error.text;

  Click(form.suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(Panel(1), kBlank);
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Open"));
  const QString why = Access::PortError(form);
  EXPECT_TRUE(why.startsWith(QString::fromStdString(m_module.Name()))) << why.toStdString();

  // Hovering the port-state panel shows it; the clock panel does not.
  TsuiStatusBar* bar = form.suiStatusBar1;
  const QPoint portPanel = bar->PanelRect(0).center();
  QHelpEvent overPort(QEvent::ToolTip, portPanel, bar->mapToGlobal(portPanel));
  QApplication::sendEvent(bar, &overPort);
  EXPECT_EQ(QToolTip::text(), why);
  const QPoint clockPanel = bar->PanelRect(2).center();
  QHelpEvent overClock(QEvent::ToolTip, clockPanel, bar->mapToGlobal(clockPanel));
  QApplication::sendEvent(bar, &overClock);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, kPatienceMs));

  // Once the port is free again it opens, and the reason is gone.
  held.value.reset();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  EXPECT_EQ(Access::PortError(form), QString());
}

TEST_F(MainWindowTest, APortRefusedForItsPermissionsExplainsTheGroupAndTheFixInTheTooltip) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may open every device";
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowWindow();
  // The device loses its permissions after the list was made.
  const std::optional<std::string> device = platform::ResolvePortName(m_module.Name());
  ASSERT_TRUE(device.has_value());
  ASSERT_EQ(::chmod(device->c_str(), 0), 0);

  Click(form.suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);  // the visible texts stay as they are
  EXPECT_EQ(Panel(1), kBlank);
  const QString why = Access::PortError(form);
  EXPECT_TRUE(why.startsWith(QString::fromStdString(m_module.Name()))) << why.toStdString();
  // The test owns the device, so its own permissions are what refuse it.
  EXPECT_TRUE(why.contains(QString::fromStdString(*device + " (c---------) belongs to user ")))
      << why.toStdString();
  EXPECT_TRUE(why.contains(QString::fromStdString("Fix: chmod u+rw " + *device))) << why.toStdString();
}

TEST_F(MainWindowTest, AnIgnoredPortDirectorySaysWhyInThePortStateTooltip) {
  ASSERT_TRUE(StartModule(m_module));
  ASSERT_EQ(::chmod(m_ports.Path().c_str(), 0777), 0);  // others could now change its links
  TMainForm& form = ShowWindow();
  EXPECT_EQ(form.suiComboBox_PcPort->findText(QString::fromStdString(m_module.Name())), -1);
  const QString why = Access::PortError(form);
  EXPECT_EQ(why.toStdString(), kNoPorts.toStdString() + "\n" + m_ports.Path() +
                                   ": others could change it (others may write to "
                                   "it); its links are ignored");
  ::chmod(m_ports.Path().c_str(), 0700);
}

// ---------------------------------------------------------------- ports that come and go

TEST_F(MainWindowTest, PortsThatComeAfterStartUpJoinTheListAndPortsThatGoLeaveItUnlessOpen) {
  TMainForm& form = ShowWindow();
  ASSERT_EQ(form.suiComboBox_PcPort->count(), 0);
  const auto listed = [&] { return form.suiComboBox_PcPort->Items(); };
  const auto listedBecomes = [&](const QStringList& expected) {
    if (QTest::qWaitFor([&] { return listed() == expected; }, kPatienceMs))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "listed: " << listed().join(' ').toStdString();
  };

  std::unique_ptr<PseudoTerminal> com12 = PublishedLine(12);
  ASSERT_NE(com12, nullptr);
  ASSERT_TRUE(listedBecomes({"COM12"}));
  EXPECT_EQ(form.suiComboBox_PcPort->ItemIndex(), 0);
  EXPECT_EQ(form.suiComboBox_PcPort->toolTip().toStdString(), com12->DevicePath());
  EXPECT_EQ(Access::PortError(form), QString());

  // In number order; the chosen port stays chosen.
  std::unique_ptr<PseudoTerminal> com3 = PublishedLine(3);
  ASSERT_NE(com3, nullptr);
  ASSERT_TRUE(listedBecomes({"COM3", "COM12"}));
  EXPECT_EQ(form.suiComboBox_PcPort->Text(), QStringLiteral("COM12"));

  ASSERT_TRUE(OpenPort("COM12"));
  com12.reset();
  com3.reset();
  // COM3 leaves; the open COM12 stays, and with it the open state.
  ASSERT_TRUE(listedBecomes({"COM12"}));
  EXPECT_EQ(Panel(0), kOpened);

  // Closed, the port whose device went leaves too.
  Click(form.suiButton_OpenPort);
  EXPECT_TRUE(ShowsThePortClosed());
  EXPECT_EQ(listed(), QStringList());
  EXPECT_EQ(Access::PortError(form), kNoPorts);
}

// ---------------------------------------------------------------- requests

TEST_F(MainWindowTest, ReadAllShowsWaitingThenSuccessfulAndLoadsTheModulesRecord) {
  ASSERT_TRUE(StartModule(m_module, ParameterArgs(test_support::OtherRecord())));
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));

  Click(form.btn_ReadAll);
  EXPECT_EQ(Panel(1), kWaiting);  // before any reply can have been handled
  EXPECT_EQ(Access::ReplyWait(form), 0);
  ASSERT_TRUE(AwaitResult(kSuccessful));
  EXPECT_EQ(Access::ReplyWait(form), -1);
  EXPECT_TRUE(
      test_support::SameParameters(Access::FillSettings(form), ReadBack(test_support::OtherRecord())));
  EXPECT_EQ(form.suiNumberEdit_RfFrequency->text(), QStringLiteral("868.00"));
  EXPECT_EQ(form.suiNumberEdit_CustID_H->text(), QStringLiteral("4660"));
}

TEST_F(MainWindowTest, WriteAllLeavesTheModuleHoldingTheValuesSent) {
  ASSERT_TRUE(StartModule(m_module));
  ShowWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  EXPECT_TRUE(WriteAllThenReadAllBringBack(test_support::ThirdRecord()));
}

// A module keeps its own UART settings: once a Write All has moved it to
// 57600, the window at the old 9600 gets no answer, and gets one again once
// it reopens the port at 57600.
TEST_F(MainWindowTest, AfterAWriteAllTo57600TheModuleAnswersOnlyAt57600) {
  m_module.KeepItsOwnRate();
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowWindow();
  form.suiComboBox_PcBaudRate->SetItemIndex(3);  // 9600, the default record's rate
  ASSERT_TRUE(OpenPort(m_module.Name()));

  ModuleSettings moved = test_support::ThirdRecord();
  moved.McuBaudRate = frames::kBaud57600;
  moved.McuParity = frames::kParityNone;
  Access::ShowSettings(form, moved);
  Click(form.btn_WriteAll);
  ASSERT_TRUE(AwaitResult(kSuccessful));  // the echo still comes at 9600

  Click(form.btn_ReadAll);
  const auto heardAsNoise = [this] {
    return test_support::ReadFileText(TraceFile()).find("line noise to it") != std::string::npos;
  };
  ASSERT_TRUE(QTest::qWaitFor(heardAsNoise, kPatienceMs)) << test_support::ReadFileText(TraceFile());
  QCoreApplication::processEvents();
  Tick();
  Tick();
  EXPECT_EQ(Panel(1), kWaiting);
  Tick();
  EXPECT_EQ(Panel(1), kTimeOut);

  Click(form.suiButton_OpenPort);
  ASSERT_EQ(Panel(0), kClosed);
  form.suiComboBox_PcBaudRate->SetItemIndex(6);  // 57600
  ASSERT_TRUE(OpenPort(m_module.Name()));
  Access::ShowSettings(form, kDefaultSettings);
  Click(form.btn_ReadAll);
  ASSERT_TRUE(AwaitResult(kSuccessful));
  EXPECT_TRUE(test_support::SameParameters(Access::FillSettings(form), ReadBack(moved)));
}

TEST_F(MainWindowTest, RequestsOnAClosedPortFailAndLeaveTheWatchAlone) {
  ASSERT_TRUE(StartModule(m_module, {"--silent"}));
  TMainForm& form = ShowWindow();
  using Request = void (TMainForm::*)();
  for (const Request request : {&TMainForm::btn_ReadAllClick, &TMainForm::btn_WriteAllClick}) {
    // The buttons are disabled while closed; their handlers still hold.
    Access::ShowStatus(form, QString(), 1);
    (form.*request)();
    EXPECT_EQ(Panel(1), kFail);
    EXPECT_EQ(Access::ReplyWait(form), -1);

    // A watch that runs goes on running.
    ASSERT_TRUE(OpenPort(m_module.Name()));
    Click(form.btn_ReadAll);
    Tick();
    Click(form.suiButton_OpenPort);
    (form.*request)();
    EXPECT_EQ(Panel(1), kFail);
    EXPECT_EQ(Access::ReplyWait(form), 1);
    Tick();
    Tick();
    EXPECT_EQ(Panel(1), kTimeOut);
  }
}

struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  bool good;  // the answer arrives whole with a matching checksum
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class MainWindowFaults : public MainWindowTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(MainWindowFaults, EveryAnswerEndsTheWatchWithItsVerdict) {
  std::vector<std::string> args = ParameterArgs(test_support::OtherRecord());
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  ASSERT_TRUE(StartModule(m_module, args));
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  const ModuleSettings before = Access::FillSettings(form);

  Click(form.btn_ReadAll);
  ASSERT_TRUE(AwaitResult(GetParam().good ? kSuccessful : kCheckSum));
  EXPECT_EQ(Access::ReplyWait(form), -1);
  if (GetParam().good) {
    EXPECT_TRUE(
        test_support::SameParameters(Access::FillSettings(form), ReadBack(test_support::OtherRecord())));
  } else {
    EXPECT_TRUE(test_support::SameParameters(Access::FillSettings(form), before));
  }
  // The watch is idle: no "Error:TimeOut!" follows.
  for (int i = 0; i < 4; ++i) Tick();
  EXPECT_EQ(Panel(1), GetParam().good ? kSuccessful : kCheckSum);
}

INSTANTIATE_TEST_SUITE_P(Switches, MainWindowFaults,
                         testing::Values(FaultCase{"Plain", {}, true},
                                         FaultCase{"BadChecksum", {"--bad-checksum"}, false},
                                         FaultCase{"SplitAnswer", {"--split=50"}, true},
                                         FaultCase{"Noise", {"--noise"}, true},
                                         FaultCase{"FalseFrameStart", {"--noise=false-start"}, true},
                                         FaultCase{"DelayedAnswer", {"--delay", "100"}, true}),
                         test_support::RowName<FaultCase>);

// ---------------------------------------------------------------- the reply watch

class SilentModuleTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(StartModule(m_module, {"--silent"}));
    ShowWindow();
    ASSERT_TRUE(OpenPort(m_module.Name()));
  }

  // Waits until the module has decided not to answer `count` requests, and
  // handles whatever the window was sent meanwhile: nothing is on its way.
  testing::AssertionResult AwaitSilence(std::size_t count) {
    const auto refusals = [this] {
      const std::string trace = test_support::ReadFileText(TraceFile());
      std::size_t n = 0;
      for (std::size_t at = trace.find("no answer"); at != std::string::npos;
           at = trace.find("no answer", at + 1)) {
        ++n;
      }
      return n;
    };
    if (!QTest::qWaitFor([&] { return refusals() >= count; }, kPatienceMs)) {
      return testing::AssertionFailure() << test_support::ReadFileText(TraceFile());
    }
    QCoreApplication::processEvents();
    return testing::AssertionSuccess();
  }
};

TEST_F(SilentModuleTest, NoReplyShowsTimeOutAtTheThirdTickAndNotBefore) {
  Click(m_form->btn_ReadAll);
  ASSERT_TRUE(AwaitSilence(1));
  EXPECT_TRUE(TimesOutAtTheThirdTick());
  Access::ShowStatus(*m_form, QStringLiteral("later"), 1);
  Tick();
  EXPECT_EQ(Panel(1), QStringLiteral("later"));  // later ticks change only the clock
}

TEST_F(SilentModuleTest, ASecondRequestRestartsTheCount) {
  Click(m_form->btn_ReadAll);
  Tick();
  Tick();
  Click(m_form->btn_WriteAll);
  EXPECT_EQ(Access::ReplyWait(*m_form), 0);
  ASSERT_TRUE(AwaitSilence(2));
  Tick();
  Tick();
  EXPECT_EQ(Panel(1), kWaiting);
  Tick();
  EXPECT_EQ(Panel(1), kTimeOut);
}

TEST_F(SilentModuleTest, ClosingThePortWhileWaitingStillTimesOut) {
  Click(m_form->btn_ReadAll);
  ASSERT_TRUE(AwaitSilence(1));
  Tick();
  Click(m_form->suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(Panel(1), kBlank);
  EXPECT_EQ(Access::ReplyWait(*m_form), 1);
  Tick();
  EXPECT_EQ(Panel(1), kBlank);
  Tick();
  EXPECT_EQ(Panel(1), kTimeOut);
}

TEST_F(MainWindowTest, AGoodReplyAfterTheTimeOutIsStillLoaded) {
  ASSERT_TRUE(StartModule(m_module, ParameterArgs(test_support::OtherRecord())));
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));

  // Three ticks before the reply can be handled: nothing is processed between
  // the click and the ticks.
  Click(form.btn_ReadAll);
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(Panel(1), kTimeOut);
  ASSERT_TRUE(AwaitResult(kSuccessful));
  EXPECT_TRUE(
      test_support::SameParameters(Access::FillSettings(form), ReadBack(test_support::OtherRecord())));
}

// The window on COM9, a pseudo-terminal whose module side the test writes.
class HandWrittenAnswersTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    m_line = PublishedLine(9);
    ASSERT_NE(m_line, nullptr);
    ShowWindow();
    ASSERT_TRUE(OpenPort("COM9"));
  }
  void TearDown() override {
    m_line.reset();
    MainWindowTest::TearDown();
  }

  std::unique_ptr<PseudoTerminal> m_line;
};

TEST_F(HandWrittenAnswersTest, AFrameTheModuleSendsUnaskedIsHandledTheSameWay) {
  TMainForm& form = *m_form;
  const ModuleSettings before = Access::FillSettings(form);

  ASSERT_TRUE(Send(*m_line, test_support::AnswerWithBadChecksum(test_support::OtherRecord())));
  ASSERT_TRUE(AwaitResult(kCheckSum));
  EXPECT_TRUE(test_support::SameParameters(Access::FillSettings(form), before));

  ASSERT_TRUE(Send(*m_line, test_support::AnswerFrame(test_support::OtherRecord())));
  ASSERT_TRUE(AwaitResult(kSuccessful));
  EXPECT_EQ(Access::ReplyWait(form), -1);
  EXPECT_TRUE(
      test_support::SameParameters(Access::FillSettings(form), ReadBack(test_support::OtherRecord())));
}

TEST_F(HandWrittenAnswersTest, ANotificationEndsTheWatchWhateverItsCount) {
  TMainForm& form = *m_form;
  for (int ticks = 0; ticks < 3; ++ticks) {
    Click(form.btn_ReadAll);
    for (int i = 0; i < ticks; ++i) Tick();
    ASSERT_TRUE(Send(*m_line, test_support::AnswerWithBadChecksum(test_support::OtherRecord())));
    ASSERT_TRUE(AwaitResult(kCheckSum));
    EXPECT_EQ(Access::ReplyWait(form), -1) << ticks << " ticks";
    Access::ShowStatus(form, QString(), 1);
  }
}

// ---------------------------------------------------------------- dispatch

TEST_F(MainWindowTest, DispatchTakesOnlyTheRegisteredNotification) {
  TMainForm& form = ShowWindow();
  QSignalSpy base(&form, &TForm::DefaultDispatched);
  const messages::MessageId notification = Access::RecvMessage(form);
  const messages::MessageId other = messages::RegisterWindowMessageA("main-window-test-other");
  ASSERT_NE(other, notification);

  struct Case {
    messages::MessageId id;
    bool toBase;
  };
  for (const Case c :
       {Case{other, true}, Case{0, true}, Case{0xC000 - 1, true}, Case{notification, false}}) {
    base.clear();
    Access::ShowStatus(form, QString(), 1);
    ASSERT_TRUE(messages::PostMessageA(form.Handle(), c.id, 0, 0));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return base.size() == 1 || Panel(1) == kSuccessful; }, kPatienceMs));
    EXPECT_EQ(base.size(), c.toBase ? 1 : 0) << "id " << c.id;
    EXPECT_EQ(Panel(1), c.toBase ? QString() : kSuccessful) << "id " << c.id;
    if (c.toBase) {
      EXPECT_EQ(base.front().front().toUInt(), c.id);
    }
  }

  // A failed registration leaves the id 0, and 0 is never the notification.
  Access::SetRecvMessage(form, 0);
  base.clear();
  Access::ShowStatus(form, QString(), 1);
  TMessage zero{0, 0, 0, 0};
  form.Dispatch(&zero);
  EXPECT_EQ(base.size(), 1);
  EXPECT_EQ(Panel(1), QString());
  form.Dispatch(nullptr);  // nothing to serve
  EXPECT_EQ(base.size(), 1);
}

TEST_F(MainWindowTest, ANotificationAfterFormDestroyOnlySetsTheWatchIdle) {
  ASSERT_TRUE(StartModule(m_module, {"--silent"}));
  TMainForm& form = ShowWindow();
  form.tmr1->SetEnabled(true);
  ASSERT_TRUE(OpenPort(m_module.Name()));
  Click(form.btn_ReadAll);
  ASSERT_EQ(Access::ReplyWait(form), 0);

  form.FormDestroy();
  EXPECT_FALSE(Access::HasSerial(form));
  EXPECT_FALSE(form.tmr1->Enabled());
  // The port was closed with it.
  EXPECT_TRUE(platform::OpenSerialPort(m_module.Name()).ok());

  QSignalSpy base(&form, &TForm::DefaultDispatched);
  ASSERT_TRUE(messages::PostMessageA(form.Handle(), Access::RecvMessage(form), 0, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Access::ReplyWait(form) == -1; }, kPatienceMs));
  EXPECT_EQ(Panel(1), kWaiting);
  EXPECT_EQ(base.size(), 0);
  // Nothing of the window relies on the serial object any more.
  form.btn_ReadAllClick();
  EXPECT_EQ(Panel(1), kFail);
  form.suiButton_OpenPortClick();
  form.FormDestroy();
}

TEST_F(MainWindowTest, PostingToAWindowThatHasGoneFailsHarmlessly) {
  TMainForm& form = ShowWindow();
  const messages::WindowHandle handle = form.Handle();
  const messages::MessageId id = Access::RecvMessage(form);
  ASSERT_TRUE(messages::PostMessageA(handle, id, 0, 0));  // still queued when the window goes
  m_form.reset();
  EXPECT_FALSE(messages::PostMessageA(handle, id, 0, 0));
  QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- the module pulled

TEST_F(MainWindowTest, AModulePulledWhileOpenEndsRequestsInTimeOutSaysTheDeviceIsGoneAndCloseStillWorks) {
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  Click(form.btn_ReadAll);
  ASSERT_TRUE(AwaitResult(kSuccessful));

  const int status = m_module.Signal(SIGKILL);  // its side of the line goes with it
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));

  // The window goes on handling its messages.
  QSignalSpy base(&form, &TForm::DefaultDispatched);
  ASSERT_TRUE(messages::PostMessageA(form.Handle(), messages::RegisterWindowMessageA("ping"), 0, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return base.size() == 1; }, kPatienceMs));

  // The port stays open, as the window shows; its tooltip says plainly what
  // to do, before any request has failed.
  const std::string gone = m_module.Name() + " (" + m_module.Device() +
                           "): the device is gone (it hung up). Close the port and open it again.";
  auto tooltip = [&] { return Access::PortError(form).toStdString(); };
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        Tick();
        return tooltip() == gone;
      },
      kPatienceMs))
      << tooltip();
  EXPECT_EQ(Panel(0), kOpened);

  Click(form.btn_ReadAll);
  EXPECT_EQ(Panel(1), kWaiting);
  // The request could not be sent; the tooltip still says why, not the
  // system's bare words for the failed send.
  EXPECT_EQ(tooltip(), gone);
  TsuiStatusBar* bar = form.suiStatusBar1;
  const QPoint portPanel = bar->PanelRect(0).center();
  QHelpEvent overPort(QEvent::ToolTip, portPanel, bar->mapToGlobal(portPanel));
  QApplication::sendEvent(bar, &overPort);
  EXPECT_EQ(QToolTip::text().toStdString(), gone);
  QCoreApplication::processEvents();
  Tick();
  Tick();
  Tick();
  EXPECT_EQ(Panel(1), kTimeOut);
  Click(form.btn_WriteAll);
  EXPECT_EQ(tooltip(), gone);
  EXPECT_EQ(Panel(0), kOpened);

  // The open port stays listed while it is open, though its device went.
  const QString name = QString::fromStdString(m_module.Name());
  EXPECT_EQ(form.suiComboBox_PcPort->findText(name), 0);

  Click(form.suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(Panel(1), kBlank);
  EXPECT_EQ(form.suiButton_OpenPort->Caption(), QStringLiteral("Open"));
  // Closed, it leaves the list: nothing is left to open.
  EXPECT_EQ(form.suiComboBox_PcPort->findText(name), -1);
  EXPECT_EQ(Access::PortError(form), kNoPorts);
}

// The port that went leaves the list on Close, and nothing is chosen in its
// place: a click on Open must not reach another module by itself.
TEST_F(MainWindowTest, AfterThePulledPortIsClosedNoOtherPortIsChosenByItself) {
  test_support::EmulatorProcess other;
  ASSERT_TRUE(StartModule(other));
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  const int status = m_module.Signal(SIGKILL);
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        Tick();
        return Access::PortError(form).contains(QStringLiteral("the device is gone"));
      },
      kPatienceMs));
  Click(form.suiButton_OpenPort);
  EXPECT_EQ(Panel(0), kClosed);
  EXPECT_EQ(form.suiComboBox_PcPort->findText(QString::fromStdString(m_module.Name())), -1);
  EXPECT_GE(form.suiComboBox_PcPort->findText(QString::fromStdString(other.Name())), 0);
  EXPECT_EQ(form.suiComboBox_PcPort->currentIndex(), -1) << form.suiComboBox_PcPort->currentText().toStdString();
}

// ---------------------------------------------------------------- logo and errors

// Stands in for the browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void Open(const QUrl& url) { urls << url; }
};

// Run from the build tree, the logo and F1 open the source tree's guide
// (which copy in which case: user_guide_test), as the logo's tooltip says.
TEST_F(MainWindowTest, TheLogoAndF1OpenTheUserGuideAndTheLogoSaysSo) {
  TMainForm& form = ShowWindow();
  EXPECT_EQ(form.img2->toolTip(), QStringLiteral("Opens the user guide (F1)"));
  ASSERT_TRUE(test_support::ShowActive(form));
  UrlCatcher browser;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &browser, "Open");
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "Open");
  Click(form.img2);
  QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form,
                  Qt::Key_F1);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  const QUrl guide = QUrl::fromLocalFile(
      QFileInfo(QStringLiteral(VESK_SOURCE_DIR "/docs/user-guide.html")).canonicalFilePath());
  EXPECT_EQ(browser.urls, (QList<QUrl>{guide, guide}));
}

// With no browser to take the guide, the port-state tooltip says where it
// lies, so F1 and the logo do not seem to do nothing.
TEST_F(MainWindowTest, WithNoBrowserTheLogoAndF1SayWhereTheGuideIs) {
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(test_support::ShowActive(form));
  // A handler without the method named: the opening fails, as with no browser.
  UrlCatcher nobody;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &nobody, "NoSuchMethod");
  QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form,
                  Qt::Key_F1);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  const QString guide = QDir::toNativeSeparators(
      QFileInfo(QStringLiteral(VESK_SOURCE_DIR "/docs/user-guide.html")).canonicalFilePath());
  EXPECT_TRUE(nobody.urls.isEmpty());
  EXPECT_TRUE(Access::PortError(form).contains(
      QStringLiteral("No browser could be started to show the user guide: ") + guide))
      << Access::PortError(form).toStdString();
}

struct ThrowCase {
  const char* name;
  std::function<void()> raise;
  QString shown;  // what the error report shows
};

class HandlerExceptionTest : public MainWindowTest, public testing::WithParamInterface<ThrowCase> {};

// The handler throws on a tick that the event loop delivers straight to the
// window, so the application object is what catches it. (Our widgets report
// what their own handlers throw where they raise the event: tests/ui.)
TEST_P(HandlerExceptionTest, IsShownAndTheWindowGoesOn) {
  if (qobject_cast<TApplication*>(QCoreApplication::instance()) == nullptr) {
    GTEST_SKIP() << "the test program's application object is not a TApplication";
  }
  ASSERT_TRUE(StartModule(m_module));
  TMainForm& form = ShowWindow();
  ASSERT_TRUE(OpenPort(m_module.Name()));
  QStringList shown;
  ScopedExceptionHandler capture([&](const QString& message) { shown << message; });
  // After the resource's own handler, which shows the clock first.
  QMetaObject::Connection tick = QObject::connect(form.tmr1, &TTimer::OnTimer, &form, GetParam().raise);
  Click(form.btn_ReadAll);
  Access::ShowStatus(form, QString(), 2);
  QMetaObject::invokeMethod(form.tmr1, &TTimer::OnTimer, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, kPatienceMs));
  EXPECT_EQ(shown, QStringList{GetParam().shown});
  EXPECT_NE(Panel(2), QString());
  QObject::disconnect(tick);
  // The loop goes on: the reply is handled, and the window works.
  ASSERT_TRUE(AwaitResult(kSuccessful));
  Click(form.btn_ReadAll);
  EXPECT_EQ(Panel(1), kWaiting);
  ASSERT_TRUE(AwaitResult(kSuccessful));
}

INSTANTIATE_TEST_SUITE_P(Thrown, HandlerExceptionTest,
                         testing::Values(ThrowCase{"StdException",
                                                   [] { throw std::runtime_error("handler failed"); },
                                                   "handler failed"},
                                         ThrowCase{"AnyOtherObject", [] { throw 42; }, QString()}),
                         test_support::RowName<ThrowCase>);

}  // namespace
}  // namespace app_test

#include "main_window_test.moc"
