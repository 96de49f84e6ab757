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

class FormSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window_->setWindowTitle(QStringLiteral("Vesk_7T"));
    window_->resize(393, 322);
    form_ = new TsuiForm(window_.get());
    form_->setGeometry(0, 0, 393, 322);
    window_->move(100, 100);
    ASSERT_TRUE(test_support::ShowActive(*window_));
  }

  std::unique_ptr<QWidget> window_;
  TsuiForm* form_ = nullptr;
};

struct TitleBarButtonCase {
  const char* name;
  TitleBarButton::Kind kind;
};

class TitleBarButtons : public FormSurfaceTest, public testing::WithParamInterface<TitleBarButtonCase> {
 protected:
  TitleBarButton* Button() const {
    return GetParam().kind == TitleBarButton::Kind::Close ? form_->CloseButton()
                                                          : form_->ControlBoxButton();
  }
};

INSTANTIATE_TEST_SUITE_P(Kinds, TitleBarButtons,
                         testing::Values(TitleBarButtonCase{"ControlBox",
                                                            TitleBarButton::Kind::ControlBox},
                                         TitleBarButtonCase{"Close", TitleBarButton::Kind::Close}),
                         test_support::RowName<TitleBarButtonCase>);

TEST_P(TitleBarButtons, Are19PixelsSquareTwoPixelsFromTheTop) {
  TitleBarButton* button = Button();
  EXPECT_EQ(button->size(), QSize(19, 19));
  EXPECT_EQ(button->y(), 2);
  EXPECT_TRUE(form_->TitleBarRect().contains(button->geometry()));
  EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
}

TEST_F(FormSurfaceTest, TitleBarButtonsSitAtTheRightOfThe23PixelTitleBar) {
  EXPECT_EQ(form_->TitleBarRect(), QRect(0, 0, 393, 23));
  EXPECT_LT(form_->ControlBoxButton()->geometry().right(), form_->CloseButton()->x());
  EXPECT_LT(form_->CloseButton()->geometry().right(), form_->width() - 1);
}

TEST_F(FormSurfaceTest, TheCloseButtonClosesTheWindow) {
  QTest::mouseClick(form_->CloseButton(), Qt::LeftButton);
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(FormSurfaceTest, TheControlBoxOpensTheWindowMenu) {
  QTest::mouseClick(form_->ControlBoxButton(), Qt::LeftButton);
  QMenu* menu = form_->WindowMenu();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QStringList texts;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) texts << action->text();
  }
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Minimise"), QStringLiteral("Close")}));
  // The menu opens under the button.
  EXPECT_GE(menu->y(), form_->ControlBoxButton()->mapToGlobal(QPoint(0, 0)).y());
  menu->close();
}

TEST_F(FormSurfaceTest, TheWindowMenuMinimisesAndCloses) {
  QMenu* menu = form_->WindowMenu();
  menu->actions().constFirst()->trigger();
  EXPECT_TRUE(window_->isMinimized());
  window_->showNormal();
  menu->actions().constLast()->trigger();
  EXPECT_FALSE(window_->isVisible());
}

TEST_F(FormSurfaceTest, ARightClickOnTheTitleBarOpensTheWindowMenu) {
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 10), form_->mapToGlobal(QPoint(100, 10)));
  QApplication::sendEvent(form_, &event);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(form_->WindowMenu()));
  form_->WindowMenu()->close();
}

TEST_F(FormSurfaceTest, DraggingTheTitleBarMovesTheWindow) {
  const QPoint start = window_->pos();
  QTest::mousePress(form_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
  QTest::mouseMove(form_, QPoint(150, 40));
  QTest::mouseRelease(form_, Qt::LeftButton, Qt::NoModifier, QPoint(150, 40));
  EXPECT_EQ(window_->pos(), start + QPoint(50, 30));
}

TEST_F(FormSurfaceTest, DraggingBelowTheTitleBarDoesNotMoveTheWindow) {
  const QPoint start = window_->pos();
  QTest::mousePress(form_, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
  QTest::mouseMove(form_, QPoint(150, 90));
  QTest::mouseRelease(form_, Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
  EXPECT_EQ(window_->pos(), start);
}

TEST_P(TitleBarButtons, HaveNormalHoverAndPressedPictures) {
  using Look = TitleBarButton::Look;
  const TitleBarButton::Kind kind = GetParam().kind;
  const QImage normal = TitleBarButton::Picture(kind, Look::Normal).toImage();
  const QImage hover = TitleBarButton::Picture(kind, Look::Hover).toImage();
  const QImage pressed = TitleBarButton::Picture(kind, Look::Pressed).toImage();
  EXPECT_EQ(normal.size(), QSize(19, 19));
  EXPECT_NE(normal, hover);
  EXPECT_NE(normal, pressed);
  EXPECT_NE(hover, pressed);
}

TEST_F(FormSurfaceTest, TheTwoTitleBarButtonsLookApartAndAPressNotReleasedOnItIsNoClick) {
  using Kind = TitleBarButton::Kind;
  using Look = TitleBarButton::Look;
  EXPECT_NE(TitleBarButton::Picture(Kind::Close, Look::Normal).toImage(),
            TitleBarButton::Picture(Kind::ControlBox, Look::Normal).toImage());

  TitleBarButton* close = form_->CloseButton();
  EXPECT_EQ(close->CurrentLook(), Look::Normal);
  QTest::mousePress(close, Qt::LeftButton);
  EXPECT_EQ(close->CurrentLook(), Look::Pressed);
  // Released outside: no click, back to its normal look.
  QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
  EXPECT_NE(close->CurrentLook(), Look::Pressed);
  EXPECT_TRUE(window_->isVisible());
}

TEST_F(FormSurfaceTest, TheCaptionIsTheWindowTitleInABoldTitleFont) {
  EXPECT_EQ(form_->Caption(), QStringLiteral("Vesk_7T"));
  form_->SetCaption(QStringLiteral("Other"));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Other"));
  const QFont title = form_->TitleFont();
  EXPECT_TRUE(title.bold());
  EXPECT_EQ(title.pixelSize(), 11);
}

TEST_F(FormSurfaceTest, DrawsTheTitleBarAndAOnePixelBlackBorderAboveItsControls) {
  // A control on the window's edge, as the status bar and the logo are.
  auto* edge = new QWidget(form_);
  edge->setAutoFillBackground(true);
  QPalette red = edge->palette();
  red.setColor(QPalette::Window, Qt::red);
  edge->setPalette(red);
  edge->setGeometry(-1, 200, 100, 122);
  edge->show();
  const QImage image = form_->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(0, 250)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(1, 250)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(50, 321)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(50, 320)), QColor(Qt::red));
  EXPECT_EQ(QColor(image.pixel(392, 100)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(200, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(200, 100)), QColor(251, 251, 251));
  // The title bar is not the surface colour.
  EXPECT_NE(QColor(image.pixel(200, 12)), QColor(251, 251, 251));
}

TEST_F(FormSurfaceTest, ControlsTakeTheSurfaceColourAndTheDesignFont) {
  auto* label = new QLabel(QStringLiteral("BaudRate"), form_);
  EXPECT_EQ(label->palette().color(QPalette::Window), QColor(251, 251, 251));
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(label->font().pixelSize(), 11);
  EXPECT_EQ(form_->FontName(), QStringLiteral("MS Sans Serif"));
  // A free stand-in is chosen explicitly, whatever fontconfig prefers.
  EXPECT_NE(QFontInfo(label->font()).family(), QStringLiteral("MS Sans Serif"));
  form_->SetFontHeight(13);
  EXPECT_EQ(label->font().pixelSize(), 13);
}

}  // namespace
