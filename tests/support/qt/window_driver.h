#pragma once
// The main window driven like a user, on every system: shown with its timer
// stopped (the test ticks it by hand), clicked, and its status panels read;
// replies are awaited, never slept for.

#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MainUnit.h"
#include "frames/ModuleSettings.h"

namespace test_support {

inline constexpr int kPatienceMs = 15000;

inline const QString kClosed = QStringLiteral("Closed");
inline const QString kOpened = QStringLiteral("Opened");
inline const QString kBlank = QStringLiteral(" ");
inline const QString kWaiting = QStringLiteral("......");
inline const QString kFail = QStringLiteral("Fail!");
inline const QString kSuccessful = QStringLiteral("Successful");
inline const QString kTimeOut = QStringLiteral("Error:TimeOut!");
inline const QString kCheckSum = QStringLiteral("Error:CheckSum!");

class WindowDriver : public testing::Test {
 protected:
  // Creates and shows the window (it lists the ports then), and stops its
  // timer once FormShow has started it.
  TMainForm& ShowWindow();

  void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  // One tick of tmr1, as its timer would raise it.
  void Tick() { emit m_form->tmr1->OnTimer(); }
  QString Panel(int index) const { return m_form->suiStatusBar1->PanelText(index); }
  // Processes events until panel 1 shows `text`.
  testing::AssertionResult AwaitResult(const QString& text);
  // On an open port to a module: Write All of `record`, the controls put back
  // to the defaults, then Read All; the controls must show what was sent.
  testing::AssertionResult WriteAllThenReadAllBringBack(const ModuleSettings& record);

  // With a request out and no reply: "......" stays for two ticks of tmr1,
  // the third shows the time-out and ends the reply watch.
  testing::AssertionResult TimesOutAtTheThirdTick();

  // What a failed wait adds to its message (the module's trace, say).
  virtual std::string FailureContext() const { return {}; }

  std::unique_ptr<TMainForm> m_form;
  bool m_timerStarted = false;  // FormShow enabled tmr1
};

}  // namespace test_support
