// The drop-down list: pick-only, -1 when nothing is selected, an index outside
// the list selects nothing, and its look (lime, black border and arrow,
// 13-pixel items).

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/TsuiComboBox.h"

namespace {

class ComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.addItems({QStringLiteral("NO"), QStringLiteral("ODD"), QStringLiteral("EVEN")});
    list_.resize(57, 21);
    list_.move(100, 100);
  }

  TsuiComboBox list_;
};

TEST(ComboBoxEmptyTest, AnEmptyListHasNothingSelected) {
  TsuiComboBox list;
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.Text(), QString());
  list.SetItemIndex(0);
  EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(ComboBoxTest, ItemIndexSelectsWithinTheListAndNothingOutsideIt) {
  struct Case {
    int set;
    int itemIndex;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "NO"}, {2, 2, "EVEN"}, {1, 1, "ODD"}, {3, -1, ""},
      {-1, -1, ""}, {-7, -1, ""},   {100, -1, ""}, {1, 1, "ODD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    list_.SetItemIndex(c.set);
    EXPECT_EQ(list_.ItemIndex(), c.itemIndex);
    EXPECT_EQ(list_.Text(), QString::fromLatin1(c.text));
  }
}

TEST_F(ComboBoxTest, ItemIndexIsAPropertyForTheFormResource) {
  EXPECT_TRUE(list_.setProperty("ItemIndex", 2));
  EXPECT_EQ(list_.property("ItemIndex").toInt(), 2);
  EXPECT_EQ(list_.Items(), (QStringList{"NO", "ODD", "EVEN"}));
}

TEST_F(ComboBoxTest, IsPickOnly) {
  EXPECT_FALSE(list_.isEditable());
  EXPECT_EQ(list_.lineEdit(), nullptr);
  list_.SetItemIndex(0);
  QTest::keyClicks(&list_, QStringLiteral("zzz"));
  EXPECT_EQ(list_.ItemIndex(), 0);
  EXPECT_EQ(list_.Text(), QStringLiteral("NO"));
}

TEST_F(ComboBoxTest, TheKeyboardPicksItems) {
  list_.SetItemIndex(0);
  QTest::keyClick(&list_, Qt::Key_Down);
  EXPECT_EQ(list_.Text(), QStringLiteral("ODD"));
  QTest::keyClick(&list_, Qt::Key_Down);
  QTest::keyClick(&list_, Qt::Key_Down);  // stays on the last item
  EXPECT_EQ(list_.ItemIndex(), 2);
  QTest::keyClick(&list_, Qt::Key_Up);
  EXPECT_EQ(list_.Text(), QStringLiteral("ODD"));
}

TEST_F(ComboBoxTest, TheOpenedListHasThirteenPixelItemsInTheListColour) {
  list_.SetColor(QColor(0x00, 0xFF, 0x00));
  list_.SetItemIndex(2);  // a style may centre the list on this item
  list_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
  list_.showPopup();
  QAbstractItemView* view = list_.view();
  ASSERT_TRUE(view->isVisible());
  EXPECT_EQ(view->visualRect(list_.model()->index(0, 0)).height(), 13);
  EXPECT_EQ(view->sizeHintForRow(1), 13);
  EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0x00));
  // It drops down below the list, its first item first.
  EXPECT_EQ(view->window()->y(), list_.mapToGlobal(QPoint(0, list_.height())).y());
  EXPECT_EQ(view->indexAt(QPoint(2, 2)).row(), 0);
  // A click on an item picks it and closes the list.
  const QRect evenRect = view->visualRect(list_.model()->index(2, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, evenRect.center());
  EXPECT_EQ(list_.Text(), QStringLiteral("EVEN"));
  EXPECT_FALSE(view->isVisible());
}

TEST_F(ComboBoxTest, DrawsLimeWithABlackBorderAndArrow) {
  list_.SetColor(QColor(0x00, 0xFF, 0x00));
  list_.SetButtonColor(QColor(251, 251, 251));
  list_.SetItemIndex(-1);  // no text in the way
  const QImage image = list_.grab().toImage();
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(5, image.height() / 2)), QColor(0x00, 0xFF, 0x00));
  const QRect button = list_.ButtonRect();
  EXPECT_EQ(QColor(image.pixel(button.center())), QColor(Qt::black));  // the arrow
  EXPECT_EQ(QColor(image.pixel(button.left() + 1, button.top() + 1)), QColor(251, 251, 251));
}

}  // namespace
