/*
 * The fixture counts the window's response notifications by wParam: 0 as good, 1 as bad, anything
 * else as other. Request and RequestTimingOut click a button, raise the expected counts, then
 * check panel 1, the reply watch and the counts. AwaitNotifications waits in a local event loop,
 * which the counter's listener quits once enough notifications have arrived. ShowCountingWindow
 * must run before the other methods, because they use m_counting; it also stops the window's
 * timer, so that ticks come only from Tick().
 */
#include "tests/soak/soak_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace soak_test {

using namespace test_support;

namespace {

// Matches may overlap, because the search resumes one character past each hit: "aaa" holds "aa"
// twice.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

void CountingMainForm::Dispatch(TMessage* message) {
  // A Msg of 0 is never counted, even when RecvMessage also gives 0.
  const bool notification =
      message != nullptr && message->Msg != 0 && message->Msg == Access::RecvMessage(*this);
  // Counting happens after the window's own handling, so panel 1 already shows the verdict when
  // the listener fires.
  TMainForm::Dispatch(message);
  if (!notification) return;
  switch (message->WParam) {
    case 0:
      ++m_good;
      break;
    case 1:
      ++m_bad;
      break;
    default:
      ++m_other;
      break;
  }
  if (m_listener) m_listener();
}

void SoakTest::TearDown() {
  // The message is streamed only on failure, so front() is read only when reports exist.
  EXPECT_TRUE(m_reports.empty()) << "the window reported: " << m_reports.front().toStdString();
  m_counting = nullptr;
  MainWindowTest::TearDown();
}

CountingMainForm& SoakTest::ShowCountingWindow() {
  auto form = std::make_unique<CountingMainForm>();
  m_counting = form.get();
  m_form = std::move(form);
  m_form->show();
  // Records whether the timer ran as shown, then stops it.
  m_timerStarted = m_form->tmr1->Enabled() && m_form->tmr1->IsRunning();
  m_form->tmr1->SetEnabled(false);
  return *m_counting;
}

testing::AssertionResult SoakTest::AwaitNotifications(int total) {
  // A notification may already have been counted during Click; in that case no loop is needed.
  if (m_counting->Total() < total) {
    // Woken by the notification itself, so a long run spends no time polling.
    QEventLoop loop;
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_counting->SetListener([&] {
      if (m_counting->Total() >= total) loop.quit();
    });
    // Whichever comes first, the listener reaching total or kPatienceMs elapsing, quits the loop.
    patience.start(kPatienceMs);
    loop.exec();
    // The listener captures loop and total by reference, so it is removed before they go out of
    // scope.
    m_counting->SetListener(nullptr);
  }
  if (m_counting->Total() >= total) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "waited for notification " << total << ", " << m_counting->Total()
         << " came; panel 1 shows \"" << Panel(1).toStdString() << "\"; module trace ends:\n"
         << TraceTail(TraceFile());
}

testing::AssertionResult SoakTest::Request(QWidget* button, const QString& verdict) {
  Click(button);
  if (Panel(1) != kWaiting) {
    return testing::AssertionFailure()
           << "after the click panel 1 shows \"" << Panel(1).toStdString() << '"';
  }
  // Any verdict but kSuccessful expects a bad notification (wParam 1).
  if (verdict == kSuccessful) {
    ++m_expected.good;
  } else {
    ++m_expected.bad;
  }
  if (testing::AssertionResult came = AwaitNotifications(m_expected.Total()); !came) return came;
  if (testing::AssertionResult counts = CountsAsExpected("notifications"); !counts) return counts;
  if (Panel(1) != verdict) {
    return testing::AssertionFailure() << "panel 1 shows \"" << Panel(1).toStdString() << "\", not \""
                                       << verdict.toStdString() << '"';
  }
  // ReplyWait of -1 means the reply watch has stopped; each answer must stop it.
  if (Access::ReplyWait(*m_form) != -1) {
    return testing::AssertionFailure() << "the watch still runs: " << Access::ReplyWait(*m_form);
  }
  // A tick after the answer must not replace the verdict with a timeout.
  Tick();
  if (Panel(1) != verdict) {
    return testing::AssertionFailure()
           << "a tick after the answer shows \"" << Panel(1).toStdString() << '"';
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult SoakTest::RequestTimingOut(QWidget* button, const std::string& silenceTrace) {
  const auto refusals = [&] {
    return Occurrences(test_support::ReadFileText(silenceTrace), "no answer");
  };
  // With no trace file the module is not watched, and only the three ticks decide.
  const std::size_t before = silenceTrace.empty() ? 0 : refusals();
  Click(button);
  if (Panel(1) != kWaiting) {
    return testing::AssertionFailure()
           << "after the click panel 1 shows \"" << Panel(1).toStdString() << '"';
  }
  if (!silenceTrace.empty()) {
    // The trace gains one "no answer" for each request the module refused, so a count above before
    // shows this request reached it.
    if (!QTest::qWaitFor([&] { return refusals() > before; }, kPatienceMs)) {
      return testing::AssertionFailure() << "the module never took the request:\n"
                                         << TraceTail(silenceTrace);
    }
    // Whatever was on its way has been handled: nothing is.
    QCoreApplication::processEvents();
  }
  // Panel 1 must still show waiting before each of ticks 1, 2 and 3, and show the timeout only
  // after the third.
  for (int tick = 1; tick <= 3; ++tick) {
    if (Panel(1) != kWaiting) {
      return testing::AssertionFailure()
             << "before tick " << tick << " panel 1 shows \"" << Panel(1).toStdString() << '"';
    }
    Tick();
  }
  if (Panel(1) != kTimeOut) {
    return testing::AssertionFailure()
           << "after the third tick panel 1 shows \"" << Panel(1).toStdString() << '"';
  }
  if (Access::ReplyWait(*m_form) != -1) {
    return testing::AssertionFailure() << "the watch still runs: " << Access::ReplyWait(*m_form);
  }
  // A timeout adds no expected notification, so the total must be unchanged.
  if (m_counting->Total() != m_expected.Total()) {
    return testing::AssertionFailure()
           << m_counting->Total() << " notifications, expected " << m_expected.Total();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult SoakTest::ClosePortAndCheckCounts() {
  if (Panel(0) == kOpened) Click(m_form->suiButton_OpenPort);
  if (Panel(0) != kClosed) {
    return testing::AssertionFailure() << "the port did not close: \"" << Panel(0).toStdString() << '"';
  }
  // The receive thread has ended: all it posted is queued now.
  QCoreApplication::sendPostedEvents();
  // Delivers them, so any late notification is counted before the comparison.
  QCoreApplication::processEvents();
  return CountsAsExpected("notifications in all");
}

testing::AssertionResult SoakTest::CountsAsExpected(const char* what) const {
  // Total is compared too, which catches notifications whose wParam was neither 0 nor 1.
  if (m_counting->Good() == m_expected.good && m_counting->Bad() == m_expected.bad &&
      m_counting->Total() == m_expected.Total()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << what << ": " << m_counting->Good() << " good, " << m_counting->Bad() << " bad, "
         << m_counting->Total() << " in all; expected " << m_expected.good << " good, " << m_expected.bad
         << " bad";
}

std::string SoakTest::TraceTail(const std::string& traceFile) {
  constexpr std::size_t kTail = 3000;
  const std::string trace = test_support::ReadFileText(traceFile);
  // Keeps the last 3000 characters: a 5000-character trace becomes "..." followed by characters
  // 2000 onward.
  return trace.size() <= kTail ? trace : "..." + trace.substr(trace.size() - kTail);
}

}  // namespace soak_test
