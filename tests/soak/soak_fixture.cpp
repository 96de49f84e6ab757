#include "tests/soak/soak_fixture.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace soak_test {

using namespace main_window_test;

namespace {

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

void CountingMainForm::Dispatch(TMessage* message) {
  const bool notification =
      message != nullptr && message->Msg != 0 && message->Msg == Access::RecvMessage(*this);
  TMainForm::Dispatch(message);
  if (!notification) return;
  switch (message->WParam) {
    case 0:
      ++good_;
      break;
    case 1:
      ++bad_;
      break;
    default:
      ++other_;
      break;
  }
  if (listener_) listener_();
}

void SoakTest::TearDown() {
  EXPECT_TRUE(reports_.empty()) << "the window reported: " << reports_.front().toStdString();
  counting_ = nullptr;
  MainWindowTest::TearDown();
}

CountingMainForm& SoakTest::ShowCountingWindow() {
  auto form = std::make_unique<CountingMainForm>();
  counting_ = form.get();
  form_ = std::move(form);
  form_->show();
  timerStarted_ = form_->tmr1->Enabled() && form_->tmr1->IsRunning();
  form_->tmr1->SetEnabled(false);
  return *counting_;
}

testing::AssertionResult SoakTest::AwaitNotifications(int total) {
  if (counting_->Total() < total) {
    // Woken by the notification itself, so a long run spends no time polling.
    QEventLoop loop;
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
    counting_->SetListener([&] {
      if (counting_->Total() >= total) loop.quit();
    });
    patience.start(kPatienceMs);
    loop.exec();
    counting_->SetListener(nullptr);
  }
  if (counting_->Total() >= total) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "waited for notification " << total << ", " << counting_->Total()
         << " came; panel 1 shows \"" << Panel(1).toStdString() << "\"; module trace ends:\n"
         << TraceTail(TraceFile());
}

testing::AssertionResult SoakTest::Request(QWidget* button, const QString& verdict) {
  Click(button);
  if (Panel(1) != kWaiting) {
    return testing::AssertionFailure()
           << "after the click panel 1 shows \"" << Panel(1).toStdString() << '"';
  }
  if (verdict == kSuccessful) {
    ++expected_.good;
  } else {
    ++expected_.bad;
  }
  if (testing::AssertionResult came = AwaitNotifications(expected_.Total()); !came) return came;
  if (testing::AssertionResult counts = CountsAsExpected("notifications"); !counts) return counts;
  if (Panel(1) != verdict) {
    return testing::AssertionFailure() << "panel 1 shows \"" << Panel(1).toStdString() << "\", not \""
                                       << verdict.toStdString() << '"';
  }
  if (Access::ReplyWait(*form_) != -1) {
    return testing::AssertionFailure() << "the watch still runs: " << Access::ReplyWait(*form_);
  }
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
  const std::size_t before = silenceTrace.empty() ? 0 : refusals();
  Click(button);
  if (Panel(1) != kWaiting) {
    return testing::AssertionFailure()
           << "after the click panel 1 shows \"" << Panel(1).toStdString() << '"';
  }
  if (!silenceTrace.empty()) {
    if (!QTest::qWaitFor([&] { return refusals() > before; }, kPatienceMs)) {
      return testing::AssertionFailure() << "the module never took the request:\n"
                                         << TraceTail(silenceTrace);
    }
    // Whatever was on its way has been handled: nothing is.
    QCoreApplication::processEvents();
  }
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
  if (Access::ReplyWait(*form_) != -1) {
    return testing::AssertionFailure() << "the watch still runs: " << Access::ReplyWait(*form_);
  }
  if (counting_->Total() != expected_.Total()) {
    return testing::AssertionFailure()
           << counting_->Total() << " notifications, expected " << expected_.Total();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult SoakTest::ClosePortAndCheckCounts() {
  if (Panel(0) == kOpened) Click(form_->suiButton_OpenPort);
  if (Panel(0) != kClosed) {
    return testing::AssertionFailure() << "the port did not close: \"" << Panel(0).toStdString() << '"';
  }
  // The receive thread has ended: all it posted is queued now.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return CountsAsExpected("notifications in all");
}

testing::AssertionResult SoakTest::CountsAsExpected(const char* what) const {
  if (counting_->Good() == expected_.good && counting_->Bad() == expected_.bad &&
      counting_->Total() == expected_.Total()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << what << ": " << counting_->Good() << " good, " << counting_->Bad() << " bad, "
         << counting_->Total() << " in all; expected " << expected_.good << " good, " << expected_.bad
         << " bad";
}

std::string SoakTest::TraceTail(const std::string& traceFile) {
  constexpr std::size_t kTail = 3000;
  const std::string trace = test_support::ReadFileText(traceFile);
  return trace.size() <= kTail ? trace : "..." + trace.substr(trace.size() - kTail);
}

}  // namespace soak_test
