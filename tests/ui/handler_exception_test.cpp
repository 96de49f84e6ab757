// Handlers that throw: whatever a handler connected to one of our widgets'
// events throws is shown by the application's error report, right where the
// widget raised the event, and the widget goes on working. Nothing of it may
// unwind through Qt's own event code (built without exception support, it
// would leave memory behind that the leak checker reports).

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "ui/TApplication.h"
#include "ui/TTimer.h"
#include "ui/TsuiButton.h"
#include "ui/TsuiImagePanel.h"
#include "ui/TsuiNumberEdit.h"

namespace {

constexpr int kPatienceMs = 10000;

class HandlerExceptionTest : public ::testing::Test {
 protected:
  // The handler: its first call throws a std::exception, its second any
  // other object, and from then on it just counts.
  void Handle() {
    ++m_calls;
    if (m_calls == 1) throw std::runtime_error("handler failed");
    if (m_calls == 2) throw 42;
  }

  // What the report must have shown once the handler has run three times.
  void ExpectBothReportedAndThirdCallServed() {
    EXPECT_EQ(m_calls, 3);
    EXPECT_EQ(m_reports, (QStringList{QStringLiteral("handler failed"), QString()}));
  }

  // Connects the handler to `widget`'s OnClick, clicks it three times and
  // checks what the report showed.
  template <class Widget>
  void ClickThreeTimes(Widget& widget) {
    QObject::connect(&widget, &Widget::OnClick, [this] { Handle(); });
    for (int i = 0; i < 3; ++i) QTest::mouseClick(&widget, Qt::LeftButton);
    ExpectBothReportedAndThirdCallServed();
  }

  int m_calls = 0;
  QStringList m_reports;
  ScopedExceptionHandler m_capture{[this](const QString& message) { m_reports << message; }};
};

TEST_F(HandlerExceptionTest, ButtonClick) {
  TsuiButton button;
  button.resize(97, 25);
  ClickThreeTimes(button);
  EXPECT_FALSE(button.isDown());  // the failed clicks left it released
}

TEST_F(HandlerExceptionTest, ImagePanelClick) {
  TsuiImagePanel panel;
  panel.resize(135, 61);
  ClickThreeTimes(panel);
}

TEST_F(HandlerExceptionTest, TimerTick) {
  TTimer timer;
  timer.SetInterval(1);
  QObject::connect(&timer, &TTimer::OnTimer, [this] { Handle(); });
  // Ticks delivered by the event loop, as the window gets them.
  ASSERT_TRUE(QTest::qWaitFor([this] { return m_calls >= 3; }, kPatienceMs));
  timer.SetEnabled(false);
  EXPECT_GE(m_calls, 3);
  EXPECT_EQ(m_reports, (QStringList{QStringLiteral("handler failed"), QString()}));
}

TEST_F(HandlerExceptionTest, NumberEditChangeWhileTyping) {
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* edit = new TsuiNumberEdit(&window);
  layout->addWidget(edit);
  edit->SetMask(QStringLiteral("0"));
  edit->SetText(QString());
  window.show();
  edit->setFocus();
  QObject::connect(edit, &TsuiNumberEdit::OnChange, [this] { Handle(); });
  QTest::keyClicks(edit, QStringLiteral("123"));
  ExpectBothReportedAndThirdCallServed();
  // Every typed digit went in, and Value followed the text.
  EXPECT_EQ(edit->Text(), QStringLiteral("123"));
  EXPECT_EQ(edit->Value(), 123.0);
}

TEST_F(HandlerExceptionTest, NumberEditChangeWhenTheProgramSetsTheValue) {
  TsuiNumberEdit edit;
  edit.SetMask(QStringLiteral("0"));
  QObject::connect(&edit, &TsuiNumberEdit::OnChange, [this] { Handle(); });
  for (const double value : {1.0, 2.0, 3.0}) edit.SetValue(value);
  ExpectBothReportedAndThirdCallServed();
  EXPECT_EQ(edit.Text(), QStringLiteral("3"));
}

}  // namespace
