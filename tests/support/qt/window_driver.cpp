/*
 * The driver's steps on the window. ShowWindow stops the timer so that only Tick advances it.
 * AwaitResult lets events run until panel 1 shows a text. The round trip and the time-out checks
 * build on Click, Tick and Panel, and each reports what the panel actually showed.
 */
#include "tests/support/qt/window_driver.h"

#include "frames/default_settings.h"
#include "tests/support/qt/main_window_access.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"

namespace test_support {

TMainForm& WindowDriver::ShowWindow() {
  m_form = std::make_unique<TMainForm>();
  m_form->show();
  // Read after show(), because showing is what starts tmr1. It is then disabled so the test's Tick
  // calls are the only ticks.
  m_timerStarted = m_form->tmr1->Enabled() && m_form->tmr1->IsRunning();
  m_form->tmr1->SetEnabled(false);
  return *m_form;
}

testing::AssertionResult WindowDriver::AwaitResult(const QString& text) {
  // qWaitFor keeps processing events while it polls, for up to kPatienceMs (15 s), so the reply
  // can arrive and be handled.
  if (QTest::qWaitFor([&] { return Panel(1) == text; }, kPatienceMs)) {
    return testing::AssertionSuccess();
  }
  testing::AssertionResult failure = testing::AssertionFailure()
                                     << "panel 1 shows \"" << Panel(1).toStdString() << "\", not \""
                                     << text.toStdString() << "\"";
  if (const std::string context = FailureContext(); !context.empty()) failure << "; " << context;
  return failure;
}

testing::AssertionResult WindowDriver::WriteAllThenReadAllBringBack(const ModuleSettings& record) {
  using Access = MainWindowTestAccess;
  TMainForm& form = *m_form;
  Access::ShowSettings(form, record);
  Click(form.btn_WriteAll);
  // "......" must already show when the click returns, so the request goes out while the click is
  // handled.
  if (Panel(1) != kWaiting) return testing::AssertionFailure() << "no \"......\" after Write All";
  if (testing::AssertionResult written = AwaitResult(kSuccessful); !written) return written;

  // The controls are reset to the defaults before reading. A field the read leaves untouched then
  // shows the default, which differs from the shared records in every field.
  Access::ShowSettings(form, kDefaultSettings);
  Click(form.btn_ReadAll);
  if (Panel(1) != kWaiting) return testing::AssertionFailure() << "no \"......\" after Read All";
  if (testing::AssertionResult read = AwaitResult(kSuccessful); !read) return read;
  // A ReplyWait of -1 means no reply is being watched for any more.
  if (Access::ReplyWait(form) != -1) return testing::AssertionFailure() << "the reply watch still runs";
  // The record is compared with its encode/decode round trip, since the frequency can come back
  // one hundredth lower. Cmd is left out.
  return test_support::SameParameters(Access::FillSettings(form), test_support::ReadBack(record));
}

testing::AssertionResult WindowDriver::TimesOutAtTheThirdTick() {
  for (int tick = 1; tick <= 2; ++tick) {
    Tick();
    if (Panel(1) != kWaiting) {
      return testing::AssertionFailure()
             << "tick " << tick << " shows \"" << Panel(1).toStdString() << "\"";
    }
  }
  Tick();
  if (Panel(1) != kTimeOut) {
    return testing::AssertionFailure() << "tick 3 shows \"" << Panel(1).toStdString() << "\"";
  }
  if (MainWindowTestAccess::ReplyWait(*m_form) != -1) {
    return testing::AssertionFailure() << "the reply watch still runs after the time-out";
  }
  return testing::AssertionSuccess();
}

}  // namespace test_support
