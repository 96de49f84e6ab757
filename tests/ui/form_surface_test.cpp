// The skinned surface of a frameless window: title bar with its two buttons,
// the window menu, dragging, the border drawn above every control, and the
// colour and font it gives its controls.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/qt/active_window.h"
#include "tests/support/row_name.h"
#include "ui/title_bar_button.h"
#include "ui/TsuiForm.h"

namespace {

// The fixture is a frameless 393 by 322 top-level window titled Vesk_7T, with a TsuiForm child
// covering it. The unique_ptr deletes the window, and Qt's parenting deletes the form with it.
class FormSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_window->setWindowTitle(QStringLiteral("Vesk_7T"));
    m_window->resize(393, 322);
    m_form = new TsuiForm(m_window.get());
    m_form->setGeometry(0, 0, 393, 322);
    m_window->move(100, 100);
    // Clicks, drags and menus need the window shown and active, so SetUp stops the test here if it
    // is not.
    ASSERT_TRUE(test_support::ShowActive(*m_window));
  }

  std::unique_ptr<QWidget> m_window;
  TsuiForm* m_form = nullptr;
};

struct TitleBarButtonCase {
  const char* name;
  TitleBarButton::Kind kind;
};

class TitleBarButtons : public FormSurfaceTest, public testing::WithParamInterface<TitleBarButtonCase> {
 protected:
  // The row's kind picks which of the form's two buttons is under test: Close picks CloseButton,
  // any other kind picks ControlBoxButton.
  TitleBarButton* Button() const {
    return GetParam().kind == TitleBarButton::Kind::Close ? m_form->CloseButton()
                                                          : m_form->ControlBoxButton();
  }
};

INSTANTIATE_TEST_SUITE_P(Kinds, TitleBarButtons,
                         testing::Values(TitleBarButtonCase{"ControlBox",
                                                            TitleBarButton::Kind::ControlBox},
                                         TitleBarButtonCase{"Close", TitleBarButton::Kind::Close}),
                         test_support::RowName<TitleBarButtonCase>);

// Each button is 19 pixels square, sits 2 pixels from the top and lies wholly inside the title
// bar. NoFocus keeps a click on it from taking focus from the controls.
TEST_P(TitleBarButtons, Are19PixelsSquareTwoPixelsFromTheTop) {
  TitleBarButton* button = Button();
  EXPECT_EQ(button->size(), QSize(19, 19));
  EXPECT_EQ(button->y(), 2);
  EXPECT_TRUE(m_form->TitleBarRect().contains(button->geometry()));
  EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST_F(FormSurfaceTest, TitleBarButtonsSitAtTheRightOfThe23PixelTitleBar) {
  // The title bar spans the full width and is 23 pixels tall. The control box lies left of the
  // close button, and the close button ends short of x = width - 1, the border column.
  EXPECT_EQ(m_form->TitleBarRect(), QRect(0, 0, 393, 23));
  EXPECT_LT(m_form->ControlBoxButton()->geometry().right(), m_form->CloseButton()->x());
  EXPECT_LT(m_form->CloseButton()->geometry().right(), m_form->width() - 1);
}

TEST_F(FormSurfaceTest, TheCloseButtonClosesTheWindow) {
  // A click on the close button hides the window.
  QTest::mouseClick(m_form->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(m_window->isVisible());
}

TEST_F(FormSurfaceTest, TheControlBoxOpensTheWindowMenu) {
  QTest::mouseClick(m_form->ControlBoxButton(), Qt::LeftButton);
  QMenu* menu = m_form->WindowMenu();
  // The menu lists Minimise and Close, with separators skipped, and it opens at or below the top
  // of the button in global coordinates.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Minimise"), QStringLiteral("Close")}));
  // The menu opens under the button.
  EXPECT_GE(menu->y(), m_form->ControlBoxButton()->mapToGlobal(QPoint(0, 0)).y());
  // The menu is closed so that it does not stay open into the next test.
  menu->close();
}

TEST_F(FormSurfaceTest, TheWindowMenuMinimisesAndCloses) {
  QMenu* menu = m_form->WindowMenu();
  // The first action minimises and the last one closes. showNormal in between makes the close act
  // on a window that is visible again.
  menu->actions().constFirst()->trigger();
  EXPECT_TRUE(m_window->isMinimized());
  m_window->showNormal();
  menu->actions().constLast()->trigger();
  EXPECT_FALSE(m_window->isVisible());
}

TEST_F(FormSurfaceTest, ARightClickOnTheTitleBarOpensTheWindowMenu) {
  // The point (100,10) lies inside the 23-pixel title bar. The event is sent straight to the form,
  // as a mouse right-click would deliver it.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 10),
                          m_form->mapToGlobal(QPoint(100, 10)));
  QApplication::sendEvent(m_form, &event);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form->WindowMenu()));
  m_form->WindowMenu()->close();
}

TEST_F(FormSurfaceTest, DraggingTheTitleBarMovesTheWindow) {
  const QPoint start = m_window->pos();
  // The press at y 10 is in the title bar. The window moves by the pointer's offset, (50,30), even
  // though the release at y 40 is below the bar, so only the press point decides whether a drag
  // happens.
  QTest::mousePress(m_form, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  QTest::mouseMove(m_form, QPoint(150, 40));
  QTest::mouseRelease(m_form, Qt::LeftButton, Qt::NoModifier, QPoint(150, 40));
  EXPECT_EQ(m_window->pos(), start + QPoint(50, 30));
}

TEST_F(FormSurfaceTest, DraggingBelowTheTitleBarDoesNotMoveTheWindow) {
  const QPoint start = m_window->pos();
  // A press at y 60, below the 23-pixel bar, starts no drag.
  QTest::mousePress(m_form, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
  QTest::mouseMove(m_form, QPoint(150, 90));
  QTest::mouseRelease(m_form, Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
  EXPECT_EQ(m_window->pos(), start);
}

TEST_P(TitleBarButtons, HaveNormalHoverAndPressedPictures) {
  using Look = TitleBarButton::Look;
  const TitleBarButton::Kind kind = GetParam().kind;
  const QImage normal = TitleBarButton::Picture(kind, Look::Normal).toImage();
  const QImage hover = TitleBarButton::Picture(kind, Look::Hover).toImage();
  const QImage pressed = TitleBarButton::Picture(kind, Look::Pressed).toImage();
  EXPECT_EQ(normal.size(), QSize(19, 19));
  // Each button has three 19 by 19 pictures, and no two of them are the same.
  EXPECT_NE(normal, hover);
  EXPECT_NE(normal, pressed);
  EXPECT_NE(hover, pressed);
}

TEST_F(FormSurfaceTest, TheTwoTitleBarButtonsLookApartAndAPressNotReleasedOnItIsNoClick) {
  using Kind = TitleBarButton::Kind;
  using Look = TitleBarButton::Look;
  EXPECT_NE(TitleBarButton::Picture(Kind::Close, Look::Normal).toImage(),
            TitleBarButton::Picture(Kind::ControlBox, Look::Normal).toImage());

  TitleBarButton* close = m_form->CloseButton();
  EXPECT_EQ(close->CurrentLook(), Look::Normal);
  // A press shows the Pressed look.
  QTest::mousePress(close, Qt::LeftButton);
  EXPECT_EQ(close->CurrentLook(), Look::Pressed);
  // Released outside: no click, back to its normal look.
  QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
  EXPECT_NE(close->CurrentLook(), Look::Pressed);
  EXPECT_TRUE(m_window->isVisible());
}

TEST_F(FormSurfaceTest, TheCaptionIsTheWindowTitleInABoldTitleFont) {
  EXPECT_EQ(m_form->Caption(), QStringLiteral("Vesk_7T"));
  // SetCaption writes through to the window title, which Caption reads.
  m_form->SetCaption(QStringLiteral("Other"));
  EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Other"));
  const QFont title = m_form->TitleFont();
  EXPECT_TRUE(title.bold());
  EXPECT_EQ(title.pixelSize(), 11);
}

TEST_F(FormSurfaceTest, DrawsTheTitleBarAndAOnePixelBlackBorderAboveItsControls) {
  // A control on the window's edge, as the status bar and the logo are.
  auto* edge = new QWidget(m_form);
  edge->setAutoFillBackground(true);
  QPalette red = edge->palette();
  red.setColor(QPalette::Window, Qt::red);
  edge->setPalette(red);
  // The control spans x -1..98 and y 200..321. It covers the left border column and the bottom
  // row, so black at x 0 and y 321, with red one pixel inside, shows that the border is painted
  // over child controls.
  edge->setGeometry(-1, 200, 100, 122);
  edge->show();
  const QImage image = m_form->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(0, 250)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(1, 250)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(50, 321)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(50, 320)), QColor(Qt::red));
  // The right column (392) and top row (0) are black too, and the plain surface at (200,100) is
  // 251,251,251.
  EXPECT_EQ(QColor(image.pixel(392, 100)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(200, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(200, 100)), QColor(251, 251, 251));
  // The title bar is not the surface colour.
  EXPECT_NE(QColor(image.pixel(200, 12)), QColor(251, 251, 251));
}

TEST_F(FormSurfaceTest, ControlsTakeTheSurfaceColourAndTheDesignFont) {
  // A label created after the form takes its surface colour, black text and the 11-pixel font
  // without being set up.
  auto* label = new QLabel(QStringLiteral("BaudRate"), m_form);
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(251, 251, 251));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(label->font().pixelSize(), 11);
  EXPECT_EQ(m_form->FontName(), QStringLiteral("MS Sans Serif"));
  // A free stand-in is chosen explicitly, whatever fontconfig prefers.
  EXPECT_NE(QFontInfo(label->font()).family(), QStringLiteral("MS Sans Serif"));
  // SetFontHeight reaches controls that already exist, so the label follows to 13 pixels.
  m_form->SetFontHeight(13);
  EXPECT_EQ(label->font().pixelSize(), 13);
}

}  // namespace
