// The smaller widgets: status bar, image panel, timer, button, label, group
// box, and the application's error report.

#include <QApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/row_name.h"
#include "ui/TApplication.h"
#include "ui/TLabel.h"
#include "ui/TTimer.h"
#include "ui/TsuiButton.h"
#include "ui/TsuiForm.h"
#include "ui/TsuiGroupBox.h"
#include "ui/TsuiImagePanel.h"
#include "ui/TsuiStatusBar.h"

namespace {

// ---- status bar ----

// The window's three panels: port state, last result, clock.
const QStringList kWindowPanels = {QStringLiteral("120 left"), QStringLiteral("160 center"),
                                   QStringLiteral("60 center")};

struct PanelCase {
  const char* name;
  int index;
  int width;
  Qt::Alignment alignment;
  int left;
};

class StatusBarPanel : public testing::TestWithParam<PanelCase> {};

// The expected left edges are running sums of the widths before each panel: 0, then 0 + 120 = 120,
// then 120 + 160 = 280. The three panels take 340 of the bar's 393 pixels.
INSTANTIATE_TEST_SUITE_P(WindowPanels, StatusBarPanel,
                         testing::Values(PanelCase{"Port", 0, 120, Qt::AlignLeft, 0},
                                         PanelCase{"Result", 1, 160, Qt::AlignHCenter, 120},
                                         PanelCase{"Clock", 2, 60, Qt::AlignHCenter, 280}),
                         test_support::RowName<PanelCase>);

// Each row checks one panel of the three window specs. The number in a spec gives the width, the
// word gives the alignment, and the text starts empty. The rect starts where the widths of the
// earlier panels end.
TEST_P(StatusBarPanel, IsLaidOutFromItsSpec) {
  const PanelCase& c = GetParam();
  TsuiStatusBar bar;
  bar.resize(393, 21);
  bar.SetPanelSpecs(kWindowPanels);
  ASSERT_EQ(bar.PanelCount(), 3);
  EXPECT_EQ(bar.Panel(c.index).Width, c.width);
  EXPECT_EQ(bar.Panel(c.index).Alignment, c.alignment);
  EXPECT_EQ(bar.Panel(c.index).Text, QString());
  EXPECT_EQ(bar.PanelRect(c.index).left(), c.left);
}

// The specs are kept in the form they were written, so reading them back gives the same three
// strings.
TEST(StatusBarTest, PanelSpecsReadBackAsWritten) {
  TsuiStatusBar bar;
  bar.SetPanelSpecs(kWindowPanels);
  EXPECT_EQ(bar.PanelSpecs(), (QStringList{QStringLiteral("120 left"), QStringLiteral("160 center"),
                                           QStringLiteral("60 center")}));
}

// As asserted: "abc" has no number and gets width 0, and "50 middle" keeps its width but falls
// back to AlignLeft. The blank spec gets width 0. "-5 right" gets width 0 yet keeps AlignRight,
// and none of the four specs is dropped.
TEST(StatusBarTest, BadSpecsGiveEmptyLeftPanels) {
  TsuiStatusBar bar;
  bar.SetPanelSpecs(
      {QStringLiteral("abc"), QStringLiteral("50 middle"), QString(), QStringLiteral("-5 right")});
  ASSERT_EQ(bar.PanelCount(), 4);
  EXPECT_EQ(bar.Panel(0).Width, 0);
  EXPECT_EQ(bar.Panel(1).Width, 50);
  EXPECT_EQ(bar.Panel(1).Alignment, Qt::AlignLeft);
  EXPECT_EQ(bar.Panel(2).Width, 0);
  EXPECT_EQ(bar.Panel(3).Width, 0);
  EXPECT_EQ(bar.Panel(3).Alignment, Qt::AlignRight);
}

// Indexes 3 and -1 lie outside panels 0..2, so those writes must be ignored. The count stays 3,
// and reading index 3 gives an empty QString.
TEST(StatusBarTest, TextsGoToTheirPanelAndIndexesOutsideChangeNothing) {
  TsuiStatusBar bar;
  bar.SetPanelSpecs(
      {QStringLiteral("120 left"), QStringLiteral("160 center"), QStringLiteral("60 center")});
  bar.SetPanelText(0, QStringLiteral("Closed"));
  bar.SetPanelText(1, QStringLiteral("......"));
  bar.SetPanelText(2, QStringLiteral("12:34"));
  bar.SetPanelText(3, QStringLiteral("nowhere"));
  bar.SetPanelText(-1, QStringLiteral("nowhere"));
  EXPECT_EQ(bar.PanelText(0), QStringLiteral("Closed"));
  EXPECT_EQ(bar.PanelText(1), QStringLiteral("......"));
  EXPECT_EQ(bar.PanelText(2), QStringLiteral("12:34"));
  EXPECT_EQ(bar.PanelText(3), QString());
  EXPECT_EQ(bar.PanelCount(), 3);
}

// The only panel is 120 pixels wide, so the pixel at x = 300 lies past it. The colour is expected
// there too, which means the whole bar is filled, not just the panel.
TEST(StatusBarTest, DrawsInThePanelColour) {
  TsuiStatusBar bar;
  bar.resize(393, 21);
  bar.SetPanelSpecs({QStringLiteral("120 left")});
  bar.SetPanelColor(QColor(251, 251, 251));
  const QImage image = bar.grab().toImage();
  EXPECT_EQ(QColor(image.pixel(60, 10)), QColor(251, 251, 251));
  EXPECT_EQ(QColor(image.pixel(300, 10)), QColor(251, 251, 251));
}

// Records the paint events that reach the watched widgets, with their regions.
class PaintRecorder : public QObject {
 public:
  // One observed paint: the widget it reached and the region it covered.
  struct Paint {
    QObject* widget;
    QRegion region;
  };

  void Watch(QWidget* widget) { widget->installEventFilter(this); }
  // Returning false lets every event go on to the widget, so the widgets paint as usual and the
  // recorder only watches.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      paints.push_back({watched, static_cast<QPaintEvent*>(event)->region()});
    }
    return false;
  }
  bool Painted(const QObject* widget) const {
    for (const Paint& p : paints) {
      if (p.widget == widget) return true;
    }
    return false;
  }
  // Joins the regions of all recorded paints of the widget, so several partial paints add up to
  // the area that was actually drawn.
  QRegion RegionOf(const QObject* widget) const {
    QRegion region;
    for (const Paint& p : paints) {
      if (p.widget == widget) region += p.region;
    }
    return region;
  }

  std::vector<Paint> paints;
};

// The clock panel is set every second and changes once a minute: a text that
// did not change must cost no repaint, a new one repaints its panel alone, and
// the surface beneath the bar is not painted for it.
TEST(StatusBarTest, RepaintsOnlyThePanelWhoseTextChanged) {
  // The form is the parent the bar sits on at the bottom of a 322-pixel-high window (y 301 + 21 =
  // 322). The test then checks whether paints spread to it.
  TsuiForm surface;  // what the bar lies on in the window
  surface.resize(393, 322);
  auto* bar = new TsuiStatusBar(&surface);
  bar->setGeometry(0, 301, 393, 21);
  bar->SetPanelSpecs(
      {QStringLiteral("120 left"), QStringLiteral("160 center"), QStringLiteral("60 center")});
  bar->SetPanelText(2, QStringLiteral("12:34"));
  surface.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
  PaintRecorder recorder;
  recorder.Watch(&surface);
  recorder.Watch(bar);
  // A synchronous repaint proves the recorder sees the bar's paints. Clearing the list afterwards
  // leaves only paints caused by the text changes below.
  bar->repaint();
  ASSERT_TRUE(recorder.Painted(bar));

  recorder.paints.clear();
  // Both before the next repaint, so both would be in it.
  bar->SetPanelText(2, QStringLiteral("12:34"));
  bar->SetPanelText(0, QStringLiteral("Opened"));
  // The updates from SetPanelText arrive asynchronously, so the test polls for up to 10 s until
  // the bar has been painted.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Painted(bar); }, 10000));
  const QRegion painted = recorder.RegionOf(bar);
  // Panel 0's rect minus the painted region is empty only if the new text's panel was painted in
  // full.
  EXPECT_TRUE(QRegion(bar->PanelRect(0)).subtracted(painted).isEmpty());
  // Panel 2 was set to the text it already had, so no part of its rect may be in the painted
  // region.
  EXPECT_FALSE(painted.intersects(bar->PanelRect(2)));
  EXPECT_FALSE(painted.intersects(bar->PanelRect(1)));
  // No paint event may reach the parent form for a panel change.
  EXPECT_FALSE(recorder.Painted(&surface));

  // What was drawn is whole: the new text and the one left as it was.
  EXPECT_EQ(bar->PanelText(0), QStringLiteral("Opened"));
  EXPECT_EQ(bar->PanelText(2), QStringLiteral("12:34"));
}

// ---- image panel ----

QPixmap FourColours() {
  // A 2×2 picture with a different colour in each quadrant, so a stretched copy shows which source
  // pixel landed where.
  QImage image(2, 2, QImage::Format_RGB32);
  image.setPixel(0, 0, qRgb(255, 0, 0));
  image.setPixel(1, 0, qRgb(0, 255, 0));
  image.setPixel(0, 1, qRgb(0, 0, 255));
  image.setPixel(1, 1, qRgb(255, 255, 0));
  return QPixmap::fromImage(image);
}

// Stretched to 131×121, each source pixel covers about a quarter of the panel. The test samples 2
// pixels in from each corner to stay clear of the middle, where scaling may blend colours.
TEST(ImagePanelTest, StretchesThePictureOverTheWholePanel) {
  TsuiImagePanel panel;
  panel.resize(131, 121);
  panel.SetPicture(FourColours());
  const QImage image = panel.grab().toImage();
  EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(image.pixel(128, 2)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(image.pixel(2, 118)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(image.pixel(128, 118)), QColor(255, 255, 0));
}

// QTest::mouseClick without a position clicks at the widget's centre. Only the left button counts.
TEST(ImagePanelTest, ReportsLeftClicksInsideThePanel) {
  TsuiImagePanel panel;
  panel.resize(135, 61);
  QSignalSpy clicks(&panel, &TsuiImagePanel::OnClick);
  QTest::mouseClick(&panel, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseClick(&panel, Qt::RightButton);
  EXPECT_EQ(clicks.count(), 1);
  // Pressed inside, released outside: no click.
  QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  // x = 200 lies outside the 135-pixel-wide panel.
  QTest::mouseRelease(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
  EXPECT_EQ(clicks.count(), 1);
}

// ---- timer ----

TEST(TimerTest, TicksEveryIntervalWhileEnabledAndIsNeverShown) {
  QWidget parent;
  // The timer is a child widget, so the test can check that showing the parent leaves it hidden.
  auto* timer = new TTimer(&parent);
  EXPECT_TRUE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 1000);
  // Setting "Enabled" through the property system must stop the timer just as SetEnabled(false)
  // does.
  timer->setProperty("Enabled", false);  // as the form resource does
  EXPECT_FALSE(timer->IsRunning());
  parent.show();
  EXPECT_FALSE(timer->isVisible());

  QSignalSpy ticks(timer, &TTimer::OnTimer);
  timer->SetInterval(5);
  // Changing the interval while disabled must not start the timer.
  EXPECT_FALSE(timer->IsRunning());
  timer->SetEnabled(true);
  EXPECT_TRUE(timer->IsRunning());
  // Waits in steps of up to 100 ms, at most 100 times, until at least three 5 ms ticks have
  // arrived.
  for (int waited = 0; ticks.count() < 3 && waited < 100; ++waited) ticks.wait(100);
  EXPECT_GE(ticks.count(), 3);

  timer->SetEnabled(false);
  EXPECT_FALSE(timer->IsRunning());
  timer->SetEnabled(true);
  // An interval of 0 stops the timer while Enabled still reads true. Running therefore depends on
  // both the flag and the interval.
  timer->SetInterval(0);
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_TRUE(timer->Enabled());
}

// ---- button, label, group box ----

TEST(ButtonTest, ClicksRaiseOnClickOnlyWhileEnabled) {
  TsuiButton button;
  button.SetCaption(QStringLiteral("Write All"));
  button.resize(97, 25);
  EXPECT_EQ(button.text(), QStringLiteral("Write All"));
  QSignalSpy clicks(&button, &TsuiButton::OnClick);
  QTest::mouseClick(&button, Qt::LeftButton);
  // A space key on the button counts as a click, just like the mouse.
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 2);
  // Once disabled, neither input may raise OnClick.
  button.setEnabled(false);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks.count(), 2);
}

TEST(ButtonTest, EnterAndReturnPressTheFocusedButtonAsSpaceDoes) {
  QWidget window;
  auto* button = new TsuiButton(&window);
  button->resize(97, 25);
  QSignalSpy clicks(button, &TsuiButton::OnClick);
  QTest::keyClick(button, Qt::Key_Return);
  // KeypadModifier marks the key as the keypad Enter rather than Return. Both must press the
  // button.
  QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 3);
  // Held down: one press, not one per repeat.
  QTest::keyPress(button, Qt::Key_Return);
  // The last argument marks this press as an auto-repeat. Holding Return adds one click in total
  // (3 → 4), not one per repeat.
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
  QApplication::sendEvent(button, &repeat);
  QTest::keyRelease(button, Qt::Key_Return);
  EXPECT_EQ(clicks.count(), 4);
  // With a modifier it is not a press, and the window gets the key.
  QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(clicks.count(), 4);
  button->setEnabled(false);
  QTest::keyClick(button, Qt::Key_Return);
  EXPECT_EQ(clicks.count(), 4);
}

TEST(LabelTest, KeepsItsSizeAndDrawsFromTheTopLeft) {
  TLabel label;
  // At 65×19 the caption cannot fit. The label must not grow to fit it, and the text is drawn from
  // the top-left corner.
  label.setGeometry(5, 19, 65, 19);
  label.SetCaption(QStringLiteral("A caption much longer than the label"));
  EXPECT_EQ(label.size(), QSize(65, 19));
  EXPECT_EQ(label.alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_FALSE(label.autoFillBackground());
  // Before SetColor the label leaves its background unfilled. Setting a colour turns filling on
  // and puts the colour in the Window role.
  label.SetColor(QColor(251, 251, 251));
  EXPECT_TRUE(label.autoFillBackground());
  EXPECT_EQ(label.palette().color(QPalette::Window), QColor(251, 251, 251));
}

TEST(GroupBoxTest, DrawsABlackFrameAroundItsControlsAndTakesNoFocus) {
  QWidget parent;
  // The parent gets a light window colour, so the inside of the box can be told apart from its
  // black frame.
  QPalette surface = parent.palette();
  surface.setColor(QPalette::Window, QColor(251, 251, 251));
  parent.setPalette(surface);
  parent.resize(200, 100);
  auto* group = new TsuiGroupBox(&parent);
  group->SetCaption(QStringLiteral("Usart"));
  group->setGeometry(0, 0, 129, 81);
  EXPECT_EQ(group->title(), QStringLiteral("Usart"));
  EXPECT_EQ(group->focusPolicy(), Qt::NoFocus);
  const QImage image = parent.grab().toImage();
  // x = 0 and x = 128 are the left and right columns of the 129-wide box, and y = 80 is the bottom
  // row of the 81-high box.
  EXPECT_EQ(QColor(image.pixel(0, 40)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(128, 40)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(60, 80)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(60, 40)), QColor(251, 251, 251));  // parent's colour inside
}

// ---- error report ----

TEST(ApplicationTest, ErrorReportsGoToTheInstalledHandlerAndTheOldOneComesBack) {
  std::vector<QString> outer;
  std::vector<QString> inner;
  {
    // Each ScopedExceptionHandler installs its handler for its own scope. As the checks show,
    // leaving the scope brings back the handler that was there before.
    ScopedExceptionHandler first([&](const QString& m) { outer.push_back(m); });
    TApplication::ShowException(QStringLiteral("one"));
    {
      ScopedExceptionHandler second([&](const QString& m) { inner.push_back(m); });
      TApplication::ShowException(QStringLiteral("two"));
    }
    TApplication::ShowException(QStringLiteral("three"));
  }
  EXPECT_EQ(outer, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("three")}));
  EXPECT_EQ(inner, (std::vector<QString>{QStringLiteral("two")}));
  // Nothing is left installed.
  const TApplication::ExceptionHandler none = TApplication::SetExceptionHandler({});
  EXPECT_FALSE(none);
}

}  // namespace
