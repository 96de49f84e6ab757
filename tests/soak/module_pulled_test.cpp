// The emulated module killed while the port is open, as when its USB adapter
// is pulled: the window goes on handling events and ticks, keeps no
// processor busy, ends requests in "Error:TimeOut!", closes, and opens the
// module that comes back under the same name.

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include "frames/codes.h"
#include "frames/default_settings.h"
#include "messages/window_messages.h"
#include "tests/soak/process_figures.h"
#include "tests/soak/soak_fixture.h"
#include "tests/soak/test_records.h"
#include "tests/support/bytes.h"
#include "tests/support/records.h"

namespace soak_test {
namespace {

using namespace test_support;
using Clock = std::chrono::steady_clock;

// Long enough for a spinning thread to show, short enough for CI.
constexpr std::chrono::milliseconds kIdleInterval{500};
// A thread spinning on the hung-up port would take nearly the whole interval
// (at least half of it on a busy two-core machine); an idle window takes
// next to nothing. A quarter is far from both.
constexpr int kBusyFraction = 4;

struct CpuFigure {
  Clock::duration wall;
  std::chrono::nanoseconds cpu;
};

// The process's processor time while the window's event loop runs, with
// nothing to do, for the interval.
CpuFigure CpuWhileIdle() {
  const Clock::time_point start = Clock::now();
  const std::chrono::nanoseconds before = ProcessCpuTime();
  QEventLoop loop;
  QTimer::singleShot(kIdleInterval, &loop, &QEventLoop::quit);
  loop.exec();
  return {Clock::now() - start, ProcessCpuTime() - before};
}

TEST_F(SoakTest, AModulePulledWhileOpenLeavesTheWindowResponsiveAndIdleAndItsReturnWorks) {
  const ModuleSettings first = test_support::OtherRecord();
  ASSERT_TRUE(StartModule(m_module, ParameterArgs(first)));
  TMainForm& form = ShowCountingWindow();
  const std::string portName = m_module.Name();
  const std::uint32_t portNumber = m_module.Number();
  ASSERT_TRUE(OpenPort(portName));
  ASSERT_TRUE(Request(form.btn_ReadAll, kSuccessful));
  ASSERT_TRUE(SameParameters(Access::FillSettings(form), ReadBack(first)));

  // Its side of the line goes with the process.
  const int status = m_module.Signal(SIGKILL);
  ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  // The window still handles its messages and its timer still fires.
  QSignalSpy base(&form, &TForm::DefaultDispatched);
  const messages::MessageId ping = messages::RegisterWindowMessageA("soak-test-ping");
  ASSERT_TRUE(messages::PostMessageA(form.Handle(), ping, 7, 0));
  ASSERT_TRUE(QTest::qWaitFor([&] { return base.size() == 1; }, kPatienceMs));
  EXPECT_EQ(base.front().at(1).toULongLong(), 7U);
  Access::ShowStatus(form, QStringLiteral("stale"), 2);
  form.tmr1->SetInterval(10);
  form.tmr1->SetEnabled(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Panel(2) != QStringLiteral("stale"); }, kPatienceMs));
  form.tmr1->SetEnabled(false);
  form.tmr1->SetInterval(1000);

  // Requests go nowhere and end in the timeout; the watch is driven by hand.
  ASSERT_TRUE(RequestTimingOut(form.btn_ReadAll));
  ASSERT_TRUE(RequestTimingOut(form.btn_WriteAll));
  EXPECT_EQ(Panel(0), kOpened);  // the window follows the port, which is still open

  // With the port open on a hung-up line, nothing spins.
  const CpuFigure idle = CpuWhileIdle();
  std::printf("processor time with the pulled port open: %.1f ms over %.1f ms\n",
              std::chrono::duration<double, std::milli>(idle.cpu).count(),
              std::chrono::duration<double, std::milli>(idle.wall).count());
  EXPECT_LT(idle.cpu * kBusyFraction, idle.wall);

  Click(form.suiButton_OpenPort);
  EXPECT_TRUE(ShowsThePortClosed());
  const QString listedName = QString::fromStdString(portName);
  EXPECT_EQ(form.suiComboBox_PcPort->findText(listedName), -1);  // closed, it leaves the list

  // Plugged in again: a new module under the same name, holding other values.
  // every field away from the first one's
  const ModuleSettings second = test_support::ThirdRecord();
  test_support::EmulatorProcess returning;
  std::vector<std::string> args = {"--port", std::to_string(portNumber)};
  const std::vector<std::string> parameters = ParameterArgs(second);
  args.insert(args.end(), parameters.begin(), parameters.end());
  ASSERT_TRUE(StartModule(returning, args));
  ASSERT_EQ(returning.Name(), portName);
  // The port list takes it back by itself.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return form.suiComboBox_PcPort->findText(listedName) >= 0; }, kPatienceMs));
  ASSERT_TRUE(OpenPort(portName));
  ASSERT_TRUE(Request(form.btn_ReadAll, kSuccessful));
  EXPECT_TRUE(SameParameters(Access::FillSettings(form), ReadBack(second)));
  ASSERT_TRUE(ClosePortAndCheckCounts());
}

}  // namespace
}  // namespace soak_test
