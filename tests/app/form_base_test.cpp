// The form base and the application object the window stands on: messages
// posted to a form's handle from any thread reach its Dispatch on the window
// thread, in order, without the poster ever waiting; exceptions that escape
// a handler are shown and the event loop goes on.

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "messages/window_messages.h"
#include "ui/TApplication.h"
#include "ui/TForm.h"

namespace {

// Upper bound in milliseconds for each qWaitFor below; a wait returns as soon as its condition
// holds, so this limit only matters when a message never arrives.
constexpr int kPatienceMs = 15000;

TEST(TFormTest, TheHandleIsRegisteredOnceAndKeptForTheFormsLife) {
  TForm form;
  const messages::WindowHandle handle = form.Handle();
  EXPECT_NE(handle, 0U);
  EXPECT_EQ(form.Handle(), handle);
  // The temporary form's handle is compared while this form is still alive, so two live forms must
  // never share a handle.
  EXPECT_NE(TForm().Handle(), handle);
}

TEST(TFormTest, MessagesFromAnotherThreadArriveOnTheWindowThreadInOrder) {
  TForm form;
  std::vector<messages::WParam> received;
  std::vector<bool> onWindowThread;
  // Each message is posted with lParam equal to minus its wParam, so a handler call that sees a
  // mismatched pair, or runs off the form's thread, records false.
  QObject::connect(&form, &TForm::DefaultDispatched, &form,
                   [&](quint32, quintptr wParam, qintptr lParam) {
                     received.push_back(wParam);
                     onWindowThread.push_back(QThread::currentThread() == form.thread() &&
                                              lParam == -static_cast<qintptr>(wParam));
                   });
  const messages::WindowHandle handle = form.Handle();
  const messages::MessageId id = messages::RegisterWindowMessageA("form-base-test");
  constexpr messages::WParam kCount = 2000;

  // The window thread handles nothing until the poster has finished: posting
  // never waits for the window.
  std::thread poster([&] {
    for (messages::WParam i = 0; i < kCount; ++i) {
      ASSERT_TRUE(messages::PostMessageA(handle, id, i, -static_cast<messages::LParam>(i)));
    }
  });
  poster.join();
  // Still empty because this thread has processed no events since posting; dispatch happens only
  // inside qWaitFor below, which runs the event loop.
  EXPECT_TRUE(received.empty());

  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= kCount; }, kPatienceMs));
  std::vector<messages::WParam> expected(kCount);
  for (messages::WParam i = 0; i < kCount; ++i) expected[i] = i;
  // One vector compare checks both that no message was lost or repeated and that all 2000 arrived
  // in posting order.
  EXPECT_EQ(received, expected);
  EXPECT_EQ(std::count(onWindowThread.begin(), onWindowThread.end(), true),
            static_cast<std::ptrdiff_t>(kCount));
}

// A form that takes one message id itself.
class TakingForm : public TForm {
 public:
  explicit TakingForm(messages::MessageId id) : m_taken(id) {}
  // Messages with the taken id get Result 1 and return without reaching TForm::Dispatch, so they
  // never emit DefaultDispatched; every other message, null included, goes to the base.
  void Dispatch(TMessage* message) override {
    if (message != nullptr && message->Msg == m_taken) {
      ++taken;
      message->Result = 1;
      return;
    }
    TForm::Dispatch(message);
  }
  int taken = 0;

 private:
  messages::MessageId m_taken;
};

TEST(TFormTest, TheInheritedDispatchServesWhatTheFormDoesNotTake) {
  const messages::MessageId mine = messages::RegisterWindowMessageA("form-base-test-mine");
  const messages::MessageId other = messages::RegisterWindowMessageA("form-base-test-other");
  TakingForm form(mine);
  QSignalSpy base(&form, &TForm::DefaultDispatched);
  ASSERT_TRUE(messages::PostMessageA(form.Handle(), mine, 1, 2));
  ASSERT_TRUE(messages::PostMessageA(form.Handle(), other, 3, 4));
  // The two posts are handled in order, so once the base has seen `other`, the earlier `mine` was
  // already taken and `taken` is 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return base.size() == 1; }, kPatienceMs));
  EXPECT_EQ(form.taken, 1);
  EXPECT_EQ(base.front(),
            (QList<QVariant>{QVariant::fromValue(quint32{other}), QVariant::fromValue(quintptr{3}),
                             QVariant::fromValue(qintptr{4})}));
  // A null message reaching the base dispatch emits nothing, so the spy stays at one entry.
  form.TForm::Dispatch(nullptr);
  EXPECT_EQ(base.size(), 1);
}

TEST(TFormTest, MessagesStillQueuedWhenTheFormGoesAreDroppedAndLaterPostsFail) {
  auto form = std::make_unique<TForm>();
  const messages::WindowHandle handle = form->Handle();
  const messages::MessageId id = messages::RegisterWindowMessageA("form-base-test");
  ASSERT_TRUE(messages::PostMessageA(handle, id, 0, 0));
  // Destroying the form while a posted message is still queued must unregister the handle: the
  // post below returns false.
  form.reset();
  EXPECT_FALSE(messages::PostMessageA(handle, id, 0, 0));
  // The test passes only if draining the queue here does not dispatch to the destroyed form.
  QCoreApplication::processEvents();  // the queued one must not reach the gone form
}

// ---------------------------------------------------------------- TApplication

TEST(TApplicationTest, ShowCurrentExceptionShowsTheMessageOfWhateverWasThrown) {
  QStringList shown;
  ScopedExceptionHandler capture([&](const QString& message) { shown << message; });
  try {
    throw std::runtime_error("bad things");
  } catch (...) {
    TApplication::ShowCurrentException();
  }
  try {
    throw 7;
  } catch (...) {
    TApplication::ShowCurrentException();
  }
  TApplication::ShowCurrentException();  // nothing in flight
  // A std::exception shows its what() text; a thrown int, and a call with no exception in flight,
  // both show an empty string.
  EXPECT_EQ(shown, (QStringList{"bad things", QString(), QString()}));
}

TApplication* TheApplication() { return qobject_cast<TApplication*>(QCoreApplication::instance()); }

TEST(TApplicationTest, AnExceptionEscapingAnEventIsShownAndTheLoopGoesOn) {
  // Only TApplication's event handling catches what escapes a handler, so under another
  // application object there is nothing to test.
  if (TheApplication() == nullptr) {
    GTEST_SKIP() << "the test program's application object is not a TApplication";
  }
  QStringList shown;
  ScopedExceptionHandler capture([&](const QString& message) { shown << message; });
  TForm form;
  int served = 0;
  QObject::connect(&form, &TForm::DefaultDispatched, &form, [&](quint32, quintptr wParam, qintptr) {
    ++served;
    if (wParam == 1) throw std::logic_error("in a posted message");
    if (wParam == 2) throw "not a std::exception";
  });
  const messages::MessageId id = messages::RegisterWindowMessageA("form-base-test");
  // The first message throws a std::logic_error, the second a string literal, the third nothing;
  // served reaching 3 proves dispatching went on after both throws, and the literal shows as an
  // empty message.
  for (const messages::WParam w : {messages::WParam{1}, messages::WParam{2}, messages::WParam{0}}) {
    ASSERT_TRUE(messages::PostMessageA(form.Handle(), id, w, 0));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return served == 3; }, kPatienceMs));
  EXPECT_EQ(shown, (QStringList{"in a posted message", QString()}));
}

// The forms the application object's CreateForm stores; they outlive the
// application, as CreateForm asks.
TForm* g_createdForm = nullptr;
TForm* g_secondForm = nullptr;

TEST(TApplicationTest, CreateFormMakesTheMainWindowAndRunEndsWhenItCloses) {
  TApplication* application = TheApplication();
  if (application == nullptr) {
    GTEST_SKIP() << "the test program's application object is not a TApplication";
  }
  // The test expects the first created form to become MainWindow, which holds only while none
  // exists yet.
  if (application->MainWindow() != nullptr) GTEST_SKIP() << "a main window exists already";
  application->Initialize();
  application->CreateForm(g_createdForm);
  ASSERT_NE(g_createdForm, nullptr);
  EXPECT_EQ(application->MainWindow(), g_createdForm);
  application->CreateForm(g_secondForm);
  ASSERT_NE(g_secondForm, nullptr);
  // A second CreateForm makes a form but leaves the main window unchanged.
  EXPECT_EQ(application->MainWindow(), g_createdForm);  // the first one stays the main window

  bool shownInLoop = false;
  // The zero-delay timer fires only once Run's event loop is going; it records whether the main
  // form is visible by then and closes it, and that close is what must make Run return.
  QTimer::singleShot(0, g_createdForm, [&] {
    shownInLoop = g_createdForm->isVisible();
    g_createdForm->close();
  });
  application->Run();
  EXPECT_TRUE(shownInLoop);
  EXPECT_FALSE(g_createdForm->isVisible());
}

}  // namespace
