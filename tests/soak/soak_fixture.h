#pragma once
// The main window's fixture (tests/app) with a window that counts the serial
// notifications passing its Dispatch, waits that wake at the notification
// itself instead of polling, and a request as a user makes it: one click,
// "......", exactly one notification with its verdict.

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/qt/main_window_fixture.h"
#include "ui/TApplication.h"

namespace soak_test {

using Access = MainWindowTestAccess;

// The main window, counting each serial notification by its verdict once
// the window has handled it; anything else passes through untouched.
class CountingMainForm : public TMainForm {
 public:
  void Dispatch(TMessage* message) override;

  int Good() const { return m_good; }
  int Bad() const { return m_bad; }
  int Total() const { return m_good + m_bad + m_other; }
  // Called after every notification the window has handled.
  void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

 private:
  int m_good = 0;   // wParam 0: checksum matched
  int m_bad = 0;    // wParam 1: checksum did not match
  int m_other = 0;  // never sent by the protocol
  std::function<void()> m_listener;
};

// How many notifications of each verdict a test has caused so far.
struct Expected {
  int good = 0;
  int bad = 0;
  int Total() const { return good + bad; }
};

class SoakTest : public test_support::MainWindowTest {
 protected:
  void TearDown() override;

  // Creates and shows a counting window and stops its timer once FormShow
  // has started it, as ShowWindow does.
  CountingMainForm& ShowCountingWindow();

  // Runs the event loop until `total` notifications have been handled, or
  // the patience has run out.
  testing::AssertionResult AwaitNotifications(int total);

  // Clicks `button` (Read All or Write All), sees "......" and then the
  // one notification the answer brings, with the status of its verdict;
  // counts it in m_expected. `verdict` is test_support::kSuccessful or
  // kCheckSum. The watch must be idle afterwards and stay so over a tick.
  testing::AssertionResult Request(QWidget* button, const QString& verdict);

  // Clicks `button` when no answer can reach the window: "......" for two
  // ticks, "Error:TimeOut!" at the third. `silenceTrace` is the trace of a
  // silent module, which says "no answer" once per request it leaves
  // unanswered: the ticks come only after it has said so for this request.
  testing::AssertionResult RequestTimingOut(QWidget* button, const std::string& silenceTrace = "");

  // Closes the port if open, then hands over every notification posted
  // before: with the receive thread gone, the counts are final and must be
  // those expected.
  testing::AssertionResult ClosePortAndCheckCounts();

  // The window's counts of good and bad notifications are those expected;
  // a failure names them after `what`.
  testing::AssertionResult CountsAsExpected(const char* what) const;

  // The end of a trace file, for failure messages.
  static std::string TraceTail(const std::string& traceFile);

  CountingMainForm* m_counting = nullptr;
  Expected m_expected;
  std::vector<QString> m_reports;  // errors the window showed to the user
  ScopedExceptionHandler m_capture{[this](const QString& message) { m_reports.push_back(message); }};
};

}  // namespace soak_test
