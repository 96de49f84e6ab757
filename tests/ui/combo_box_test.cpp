// The drop-down list: pick-only, -1 when nothing is selected, an index outside
// the list selects nothing, and its look (lime, black border and arrow,
// 13-pixel items, whole port names in the narrow lists, a readable disabled
// look).

#include <QAbstractItemView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/support/row_name.h"
#include "ui/skin.h"
#include "ui/TsuiComboBox.h"

namespace {

// The fixture is a three-item list, 57 by 21 pixels, placed at 100,100 so that its popup has room
// on the screen.
class ComboBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_list.addItems({QStringLiteral("NO"), QStringLiteral("ODD"), QStringLiteral("EVEN")});
    m_list.resize(57, 21);
    m_list.move(100, 100);
  }

  TsuiComboBox m_list;
};

// An empty list has no item 0, so even SetItemIndex(0) leaves it at -1 with empty text.
TEST(ComboBoxEmptyTest, AnEmptyListHasNothingSelected) {
  TsuiComboBox list;
  EXPECT_EQ(list.ItemIndex(), -1);
  EXPECT_EQ(list.Text(), QString());
  list.SetItemIndex(0);
  EXPECT_EQ(list.ItemIndex(), -1);
}

using test_support::RowName;

// `set` is the index passed once `before` is selected. `itemIndex` and `text` are what the list
// must then report; an empty text goes with -1.
struct ItemIndexCase {
  const char* name;
  int before;  // the selection the list has first
  int set;
  int itemIndex;
  const char* text;
};

class ComboBoxItemIndex : public ComboBoxTest, public testing::WithParamInterface<ItemIndexCase> {};

// Indexes 0 to 2 select their item. 3, -1, -7 and 100 all give -1 and empty text; they are not
// clamped to the nearest item, and the old selection is not kept. The last row shows that a list
// at -1 still takes a valid index.
INSTANTIATE_TEST_SUITE_P(Indexes, ComboBoxItemIndex,
                         testing::Values(ItemIndexCase{"First", 1, 0, 0, "NO"},
                                         ItemIndexCase{"Last", 0, 2, 2, "EVEN"},
                                         ItemIndexCase{"Middle", 2, 1, 1, "ODD"},
                                         ItemIndexCase{"JustPastTheEnd", 1, 3, -1, ""},
                                         ItemIndexCase{"MinusOne", 1, -1, -1, ""},
                                         ItemIndexCase{"Negative", 1, -7, -1, ""},
                                         ItemIndexCase{"FarPastTheEnd", 1, 100, -1, ""},
                                         ItemIndexCase{"AfterNothingSelected", -1, 1, 1, "ODD"}),
                         RowName<ItemIndexCase>);

TEST_P(ComboBoxItemIndex, SelectsWithinTheListAndNothingOutsideIt) {
  const ItemIndexCase& c = GetParam();
  m_list.SetItemIndex(c.before);
  // If the starting selection had not taken, the outcome checked below would not depend on `set`
  // at all, so this stops the case here.
  ASSERT_EQ(m_list.ItemIndex(), c.before);
  m_list.SetItemIndex(c.set);
  EXPECT_EQ(m_list.ItemIndex(), c.itemIndex);
  EXPECT_EQ(m_list.Text(), QString::fromLatin1(c.text));
}

TEST_F(ComboBoxTest, ItemIndexIsAPropertyForTheFormResource) {
  // Setting "ItemIndex" by name through Qt's property system selects like SetItemIndex, and Items
  // keeps the entries in the order they were added.
  EXPECT_TRUE(m_list.setProperty("ItemIndex", 2));
  EXPECT_EQ(m_list.property("ItemIndex").toInt(), 2);
  EXPECT_EQ(m_list.Items(), (QStringList{"NO", "ODD", "EVEN"}));
}

TEST_F(ComboBoxTest, IsPickOnly) {
  EXPECT_FALSE(m_list.isEditable());
  EXPECT_EQ(m_list.lineEdit(), nullptr);
  m_list.SetItemIndex(0);
  // The list cannot be edited, so letters cannot become its text; "zzz" matches no item, so NO
  // stays selected.
  QTest::keyClicks(&m_list, QStringLiteral("zzz"));
  EXPECT_EQ(m_list.ItemIndex(), 0);
  EXPECT_EQ(m_list.Text(), QStringLiteral("NO"));
}

TEST_F(ComboBoxTest, TheKeyboardPicksItems) {
  m_list.SetItemIndex(0);
  QTest::keyClick(&m_list, Qt::Key_Down);
  EXPECT_EQ(m_list.Text(), QStringLiteral("ODD"));
  QTest::keyClick(&m_list, Qt::Key_Down);
  // Down moves one item at a time and holds at the last item rather than wrapping to the first.
  QTest::keyClick(&m_list, Qt::Key_Down);  // stays on the last item
  EXPECT_EQ(m_list.ItemIndex(), 2);
  QTest::keyClick(&m_list, Qt::Key_Up);
  EXPECT_EQ(m_list.Text(), QStringLiteral("ODD"));
}

TEST_F(ComboBoxTest, TheOpenedListHasThirteenPixelItemsInTheListColour) {
  m_list.SetColor(QColor(0x00, 0xFF, 0x00));
  // The list is shown and exposed before showPopup so the popup has real screen geometry to place
  // itself against.
  m_list.SetItemIndex(2);  // a style may centre the list on this item
  m_list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
  m_list.showPopup();
  QAbstractItemView* view = m_list.view();
  ASSERT_TRUE(view->isVisible());
  EXPECT_EQ(view->visualRect(m_list.model()->index(0, 0)).height(), 13);
  EXPECT_EQ(view->sizeHintForRow(1), 13);
  EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0x00, 0xFF, 0x00));
  // It drops down below the list, its first item first.
  EXPECT_EQ(view->window()->y(), m_list.mapToGlobal(QPoint(0, m_list.height())).y());
  EXPECT_EQ(view->indexAt(QPoint(2, 2)).row(), 0);
  // A click on an item picks it and closes the list.
  const QRect evenRect = view->visualRect(m_list.model()->index(2, 0));
  // A click on the middle of EVEN's row, in the viewport's own coordinates.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, evenRect.center());
  EXPECT_EQ(m_list.Text(), QStringLiteral("EVEN"));
  EXPECT_FALSE(view->isVisible());
}

// With no item selected, the pixel 5 in at mid-height shows the plain fill. The corners show the
// one-pixel black border. The button's centre shows the arrow, and its corner one pixel in shows
// the button colour.
TEST_F(ComboBoxTest, DrawsLimeWithABlackBorderAndArrow) {
  m_list.SetColor(QColor(0x00, 0xFF, 0x00));
  m_list.SetButtonColor(QColor(251, 251, 251));
  m_list.SetItemIndex(-1);  // no text in the way
  const QImage image = m_list.grab().toImage();
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(5, image.height() / 2)), QColor(0x00, 0xFF, 0x00));
  const QRect button = m_list.ButtonRect();
  EXPECT_EQ(QColor(image.pixel(button.center())), QColor(Qt::black));  // the arrow
  EXPECT_EQ(QColor(image.pixel(button.left() + 1, button.top() + 1)), QColor(251, 251, 251));
}

// A list the size of the window's port list, in the design's font.
class PortListLook : public ::testing::Test {
 protected:
  void SetUp() override {
    m_list.setFont(skin::DesignFont(QStringLiteral("MS Sans Serif"), 11));
    m_list.resize(57, 21);  // the port list's size in the window
  }

  TsuiComboBox m_list;
};

// The list's rect shrunk by one pixel on every side leaves out the border. Text and button must
// both lie inside it and must not overlap, so text is never painted under the arrow.
TEST_F(PortListLook, TextAndButtonLieApartWithinTheBorder) {
  const QRect inside = m_list.rect().adjusted(1, 1, -1, -1);  // within the border
  ASSERT_TRUE(inside.contains(m_list.TextRect()));
  ASSERT_TRUE(inside.contains(m_list.ButtonRect()));
  ASSERT_FALSE(m_list.TextRect().intersects(m_list.ButtonRect()));
}

struct PortNameCase {
  const char* name;
};

class PortNameLook : public PortListLook, public testing::WithParamInterface<PortNameCase> {};

// Port names from the shortest, COM1, up to the highest number, COM255.
INSTANTIATE_TEST_SUITE_P(UpToCom255, PortNameLook,
                         testing::Values(PortNameCase{"COM1"}, PortNameCase{"COM200"},
                                         PortNameCase{"COM255"}, PortNameCase{"COM188"}),
                         RowName<PortNameCase>);

// The whole name fits when its advance is no wider than TextRect. ShownText equal to the name
// shows nothing was cut.
TEST_P(PortNameLook, ShowsWholeInTheFiftySevenPixelList) {
  const QString name = QString::fromLatin1(GetParam().name);
  m_list.addItem(name);
  m_list.SetItemIndex(0);
  EXPECT_LE(m_list.fontMetrics().horizontalAdvance(name), m_list.TextRect().width());
  EXPECT_EQ(m_list.ShownText().toStdString(), name.toStdString());
}

// An item too long for the 57-pixel list is shown shortened, and what is shown still fits within
// TextRect.
TEST_F(PortListLook, WhatDoesNotFitIsCutNotDrawnOverTheButton) {
  m_list.addItem(QStringLiteral("A much longer item"));
  m_list.SetItemIndex(0);
  EXPECT_NE(m_list.ShownText().toStdString(), "A much longer item");
  EXPECT_LE(m_list.fontMetrics().horizontalAdvance(m_list.ShownText()), m_list.TextRect().width());
}

// Relative luminance and contrast ratio as in the usual accessibility rules;
// 4.5 is what small text needs to be read comfortably.
double Luminance(const QColor& c) {
  // Each channel is scaled to 0..1 and then made linear: values up to 0.03928 are divided by
  // 12.92, larger ones go through the 2.4 power curve. 255 gives 1.0 and 0 gives 0.
  const auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so white has luminance 1 and black has luminance 0.
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // Dividing the larger by the smaller makes the order of the colours irrelevant. The result runs
  // from 1 for equal colours to 21 for black on white, which is 1.05 / 0.05.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The list's background (at the right end of the text area, past the short
// text) and its text colour (the darkest pixel of the text area).
struct DrawnText {
  QColor background;
  QColor text;
};

// The background is sampled one pixel inside the right end of TextRect, at mid-height, where short
// text such as NO does not reach. The text colour is the darkest pixel found anywhere in TextRect.
DrawnText Drawn(TsuiComboBox& list) {
  const QImage image = list.grab().toImage();
  const QRect area = list.TextRect();
  DrawnText drawn{QColor(image.pixel(area.right() - 1, area.center().y())), QColor()};
  // 2.0 is above any luminance, which is at most 1, so the first pixel always replaces it. If
  // TextRect held no pixels, `text` would stay an invalid QColor.
  double darkest = 2.0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c(image.pixel(x, y));
      if (Luminance(c) < darkest) {
        darkest = Luminance(c);
        drawn.text = c;
      }
    }
  }
  return drawn;
}

TEST(ComboBoxLookTest, ADisabledListLooksDisabledAndStaysReadable) {
  QWidget parent;
  // The parent owns the list and deletes it at the end of the test.
  auto* list = new TsuiComboBox(&parent);
  list->setFont(skin::DesignFont(QStringLiteral("MS Sans Serif"), 11));
  list->SetColor(skin::Lime());
  list->resize(57, 21);
  list->addItems({QStringLiteral("NO"), QStringLiteral("ODD"), QStringLiteral("EVEN")});
  list->SetItemIndex(0);

  // Enabled, the background is lime and the darkest text pixel is pure black.
  const DrawnText enabled = Drawn(*list);
  EXPECT_EQ(enabled.background.name().toStdString(), skin::Lime().name().toStdString());
  EXPECT_EQ(enabled.text.name().toStdString(), "#000000");

  list->setEnabled(false);
  // Disabled, the background switches to DisabledColor and the text moves off black. The two must
  // still keep a contrast of at least 4.5.
  const DrawnText disabled = Drawn(*list);
  EXPECT_EQ(disabled.background.name().toStdString(), list->DisabledColor().name().toStdString());
  EXPECT_NE(disabled.background.name().toStdString(),
            enabled.background.name().toStdString());  // it shows it is disabled
  EXPECT_NE(disabled.text.name().toStdString(), enabled.text.name().toStdString());
  EXPECT_GE(Contrast(disabled.text, disabled.background), 4.5)
      << "text " << disabled.text.name().toStdString() << " on "
      << disabled.background.name().toStdString();
  // The arrow greys out too.
  const QImage image = list->grab().toImage();
  // The arrow's centre pixel must leave pure black once the list is disabled.
  EXPECT_NE(QColor(image.pixel(list->ButtonRect().center())).name().toStdString(), "#000000");
}

}  // namespace
