#pragma once
// The main window as a user meets it, offscreen, in a private port directory
// where the test alone decides which ports exist: the emulated module (the
// real vesk7t-module binary on a real pseudo-terminal) or a pseudo-terminal
// the test drives itself. The window's timer is stopped once it has been
// started, and the test ticks it by hand; replies are awaited, never slept for.

#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "tests/support/qt/main_window_access.h"
#include "frames/ModuleSettings.h"
#include "platform/port_names.h"
#include "tests/platform/temp_port_directory.h"
#include "tests/support/emulator_process.h"

namespace main_window_test {

inline constexpr int kPatienceMs = 15000;

inline const QString kClosed = QStringLiteral("Closed");
inline const QString kOpened = QStringLiteral("Opened");
inline const QString kBlank = QStringLiteral(" ");
inline const QString kWaiting = QStringLiteral("......");
inline const QString kFail = QStringLiteral("Fail!");
inline const QString kSuccessful = QStringLiteral("Successful");
inline const QString kTimeOut = QStringLiteral("Error:TimeOut!");
inline const QString kCheckSum = QStringLiteral("Error:CheckSum!");

// The emulator's command-line switches that start it with `s`.
std::vector<std::string> ParameterArgs(const ModuleSettings& s);

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts an emulator that publishes in the private port directory, paces
  // its answers at 115200 baud and takes `more` switches; it answers at any
  // speed unless module.KeepItsOwnRate() was called.
  testing::AssertionResult StartModule(test_support::EmulatorProcess& module,
                                       const std::vector<std::string>& more = {});
  // The file the last started emulator writes its trace to.
  std::string TraceFile() const;

  // Creates and shows the window (it lists the ports then), and stops its
  // timer once FormShow has started it.
  TMainForm& ShowWindow();
  // Picks `portName` in the port list and clicks Open.
  testing::AssertionResult OpenPort(const std::string& portName);

  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  // One tick of tmr1, as its timer would raise it.
  void Tick() { emit form_->tmr1->OnTimer(); }
  QString Panel(int index) const { return form_->suiStatusBar1->PanelText(index); }
  // Processes events until panel 1 shows `text`.
  testing::AssertionResult AwaitResult(const QString& text);
  // The port controls as the port's state leaves them: the port list, its
  // speed and its parity usable only while the port is closed, Read All and
  // Write All only while it is open.
  testing::AssertionResult PortControlsFit(bool portOpen) const;
  // The window as closing the port leaves it: "Closed", the result panel
  // blanked, the button offering Open, and the port controls of a closed port.
  testing::AssertionResult ShowsThePortClosed() const;

  TempPortDirectory ports_;
  test_support::EmulatorProcess module_;  // goes after the window, which closes its port first
  std::unique_ptr<TMainForm> form_;
  bool timerStarted_ = false;  // FormShow enabled tmr1
  int started_ = 0;
};

}  // namespace main_window_test
