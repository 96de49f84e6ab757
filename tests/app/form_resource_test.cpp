// The form resource against the window's layout table: every control with
// its class, parent, geometry and tab order; item lists and defaults;
// captions, colours and fonts; the window itself; the handlers bound by name.

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "frames/code_tables.h"
#include "frames/fields.h"
#include "tests/support/qt/active_window.h"
#include "tests/support/row_name.h"

namespace {

// One row of the layout table: the object name Find looks up, the exact class name the meta-object
// must report, the parent's object name (the window itself is "TMainForm"), the geometry in the
// parent's coordinates, and the place in the parent's tab order.
struct Control {
  const char* name;
  const char* className;
  const char* parent;
  QRect geometry;
  int tabOrder;  // within the parent; -1 for controls that take no focus
};

// The window's layout table.
const std::vector<Control>& Layout() {
  // Built once on first use; tests may rely on its order. NoTwoControlsOverlap pairs rows with i <
  // j, so its one allowed overlap is found only because Label7 comes before
  // suiComboBox_McuBaudRate here.
  static const std::vector<Control> layout = {
      {"suiForm1", "TsuiForm", "TMainForm", {0, 0, 393, 322}, -1},
      {"suiGroupBox1", "TsuiGroupBox", "suiForm1", {0, 24, 129, 81}, 2},
      {"suiButton_OpenPort", "TsuiButton", "suiGroupBox1", {0, 14, 57, 17}, 0},
      {"suiComboBox_PcPort", "TsuiComboBox", "suiGroupBox1", {66, 10, 57, 21}, 1},
      {"Label1", "TLabel", "suiGroupBox1", {3, 36, 57, 19}, -1},
      {"suiComboBox_PcBaudRate", "TsuiComboBox", "suiGroupBox1", {66, 34, 57, 21}, 2},
      {"Label2", "TLabel", "suiGroupBox1", {5, 56, 49, 21}, -1},
      {"suiComboBox_PcParity", "TsuiComboBox", "suiGroupBox1", {66, 58, 57, 21}, 3},
      {"suiGroupBox2", "TsuiGroupBox", "suiForm1", {136, 24, 113, 40}, 3},
      {"suiNumberEdit_RfFrequency", "TsuiNumberEdit", "suiGroupBox2", {7, 19, 42, 17}, 0},
      {"Label3", "TLabel", "suiGroupBox2", {53, 20, 41, 15}, -1},
      {"suiGroupBox3", "TsuiGroupBox", "suiForm1", {264, 24, 121, 41}, 4},
      {"suiComboBox_RfFactor", "TsuiComboBox", "suiGroupBox3", {8, 16, 57, 21}, 0},
      {"Label4", "TLabel", "suiGroupBox3", {72, 17, 33, 19}, -1},
      {"suiGroupBox10", "TsuiGroupBox", "suiForm1", {136, 72, 113, 51}, 5},
      {"suiComboBox1", "TsuiComboBox", "suiGroupBox10", {8, 20, 65, 21}, 0},
      {"Label9", "TLabel", "suiGroupBox10", {77, 22, 33, 19}, -1},
      {"suiGroupBox5", "TsuiGroupBox", "suiForm1", {264, 72, 121, 51}, 6},
      {"suiComboBox_RFBW", "TsuiComboBox", "suiGroupBox5", {10, 19, 57, 21}, 0},
      {"Label6", "TLabel", "suiGroupBox5", {71, 22, 41, 15}, -1},
      {"suiGroupBox8", "TsuiGroupBox", "suiForm1", {136, 128, 57, 41}, 9},
      {"suiNumberEdit_CustID_H", "TsuiNumberEdit", "suiGroupBox8", {8, 17, 41, 19}, 0},
      {"suiGroupBox9", "TsuiGroupBox", "suiForm1", {200, 128, 57, 41}, 10},
      {"suiNumberEdit_NetID", "TsuiNumberEdit", "suiGroupBox9", {10, 17, 39, 19}, 0},
      {"suiGroupBox11", "TsuiGroupBox", "suiForm1", {269, 129, 116, 38}, 15},
      {"suiComboBox2", "TsuiComboBox", "suiGroupBox11", {13, 13, 74, 21}, 0},
      {"suiGroupBox7", "TsuiGroupBox", "suiForm1", {136, 172, 121, 38}, 8},
      {"suiComboBox_Power", "TsuiComboBox", "suiGroupBox7", {14, 12, 78, 21}, 0},
      {"suiGroupBox12", "TsuiGroupBox", "suiForm1", {268, 171, 117, 38}, 16},
      {"suiComboBox3", "TsuiComboBox", "suiGroupBox12", {13, 13, 76, 21}, 0},
      {"suiGroupBox6", "TsuiGroupBox", "suiForm1", {136, 214, 249, 46}, 7},
      {"Label7", "TLabel", "suiGroupBox6", {5, 19, 65, 19}, -1},
      {"suiComboBox_McuBaudRate", "TsuiComboBox", "suiGroupBox6", {61, 16, 65, 21}, 0},
      {"Label8", "TLabel", "suiGroupBox6", {141, 19, 41, 19}, -1},
      {"suiComboBox_McuParity", "TsuiComboBox", "suiGroupBox6", {183, 16, 49, 21}, 1},
      {"img1", "TsuiImagePanel", "suiForm1", {2, 111, 131, 121}, 13},
      {"img2", "TsuiImagePanel", "suiForm1", {-1, 235, 135, 61}, 14},
      {"btn_WriteAll", "TsuiButton", "suiForm1", {144, 268, 97, 25}, 11},
      {"btn_ReadAll", "TsuiButton", "suiForm1", {272, 266, 97, 27}, 12},
      {"suiStatusBar1", "TsuiStatusBar", "suiForm1", {0, 301, 393, 21}, -1},
  };
  return layout;
}

// Shared by the PC and module baud-rate lists. Index 3 is "9600", the resource's default, and
// index 7 is "115200", which the port tests pick.
const QStringList kBaudRates = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// Index 0, "NO", is the default of both parity lists.
const QStringList kParities = {"NO", "ODD", "EVEN"};

// Builds a colour from 0–255 channels, so decimal and hex rows read alike.
QColor Rgb(int r, int g, int b) { return {r, g, b}; }
// The background of the skin: the form, the status bar panels, Label8, every group box and every
// list's button.
const QColor kSurface = Rgb(251, 251, 251);
const QColor kBlack = Rgb(0, 0, 0);
// The fill of every TsuiComboBox, checked over all the form's lists rather than the table's rows.
const QColor kLime = Rgb(0x00, 0xFF, 0x00);
// Only the RF frequency edit uses this; the two ID edits use kGradientActiveCaption.
const QColor kMoneyGreen = Rgb(0xC0, 0xDC, 0xC0);
const QColor kGradientActiveCaption = Rgb(0xB9, 0xD1, 0xEA);

// gtest builds a new fixture for each test, so each test gets a fresh, unshown TMainForm. Enabling
// buttons, showing the window or disconnecting handlers does not carry over to the next test.
class FormResourceTest : public ::testing::Test {
 protected:
  // The window is the root, and findChild searches only descendants, so "TMainForm" is answered
  // with the form itself. A miss records a non-fatal failure naming the control and returns
  // nullptr, so callers still have to ASSERT before using the result.
  QWidget* Find(const char* name) {
    if (QLatin1String(name) == QLatin1String("TMainForm")) return &m_form;
    auto* widget = m_form.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // qobject_cast yields nullptr when the control is missing or of another class. A missing control
  // therefore records two failures, one here and one in Find.
  template <typename T>
  T* FindAs(const char* name) {
    auto* widget = qobject_cast<T*>(Find(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  TMainForm m_form;
};

// The parent is compared by object name. For the suiForm1 row this needs the window's own object
// name to be "TMainForm". The timer has no row in the table, so its parent is checked on its own
// after the loop.
TEST_F(FormResourceTest, EveryControlHasItsClassParentAndGeometry) {
  for (const Control& c : Layout()) {
    SCOPED_TRACE(c.name);
    QWidget* widget = Find(c.name);
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), c.className);
    // A fatal assertion inside the loop ends the whole test at the first orphan, so later rows go
    // unchecked.
    ASSERT_NE(widget->parentWidget(), nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
    EXPECT_EQ(widget->geometry(), c.geometry);
  }
  auto* timer = FindAs<TTimer>("tmr1");
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->parentWidget(), m_form.suiForm1);
}

// Compares names as sets, so order does not matter. findChildren never returns the form itself, so
// the window's name must not be in the expected set.
TEST_F(FormResourceTest, TheResourceHoldsNoOtherControls) {
  std::set<QString> expected{QStringLiteral("tmr1")};
  for (const Control& c : Layout()) expected.insert(QString::fromLatin1(c.name));
  expected.erase(QStringLiteral("TMainForm"));
  std::set<QString> found;
  for (QWidget* widget : m_form.findChildren<QWidget*>()) {
    const QString name = widget->objectName();
    // Unnamed widgets and widgets named with the qt_ prefix are internals that Qt creates. The
    // next line also drops every widget whose class starts with Q, which leaves only the
    // resource's own classes to compare.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
    if (QString::fromLatin1(widget->metaObject()->className()).startsWith(QLatin1Char('Q'))) continue;
    found.insert(name);
  }
  EXPECT_EQ(found, expected);
}

// The window's member pointers must be the very objects the resource created, not copies made
// alongside them. One of each kind is checked: a list, a button, the status bar and the timer.
TEST_F(FormResourceTest, TheFieldsOfTheWindowAreItsControls) {
  EXPECT_EQ(m_form.suiComboBox_RfFactor, Find("suiComboBox_RfFactor"));
  EXPECT_EQ(m_form.btn_WriteAll, Find("btn_WriteAll"));
  EXPECT_EQ(m_form.suiStatusBar1, Find("suiStatusBar1"));
  EXPECT_EQ(m_form.tmr1, Find("tmr1"));
}

// Of every two controls, neither covers any part of the other, unless one
// holds the other. One pair of the table overlaps by its rectangles: the
// label "BaudRate" reaches under the module's baud-rate list; its text ends
// before the list and the list lies above it.
TEST_F(FormResourceTest, NoTwoControlsOverlap) {
  // Every rectangle is mapped into suiForm1's coordinates, so controls in different group boxes
  // can be compared. For example, Label3 at (53,20) in suiGroupBox2 at (136,24) becomes (189,44).
  struct Placed {
    QString name;
    QWidget* widget;
    QRect rect;  // in suiForm1's coordinates
  };
  std::vector<Placed> placed;
  for (const Control& c : Layout()) {
    // Only suiForm1 has the window as its parent. It holds every other control, so it would
    // overlap them all.
    if (QLatin1String(c.parent) == QLatin1String("TMainForm")) continue;
    QWidget* widget = Find(c.name);
    ASSERT_NE(widget, nullptr);
    placed.push_back({QString::fromLatin1(c.name), widget,
                      QRect(widget->mapTo(m_form.suiForm1, QPoint(0, 0)), widget->size())});
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    // Nothing reaches into the title bar.
    EXPECT_GE(placed[i].rect.top(), 24) << placed[i].name.toStdString();
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const Placed& a = placed[i];
      const Placed& b = placed[j];
      // A group box and its own children always overlap by design; for example, suiGroupBox1
      // (0,24,129,81) holds Label1.
      if (a.widget->isAncestorOf(b.widget) || b.widget->isAncestorOf(a.widget)) continue;
      // Label7 spans x 5–69 in suiGroupBox6, and the list starts at x 61, so their rectangles
      // share x 61–69. The check matches only this order of the pair, which the table's order
      // provides.
      const bool labelUnderList =
          a.name == QLatin1String("Label7") && b.name == QLatin1String("suiComboBox_McuBaudRate");
      if (labelUnderList) continue;
      EXPECT_FALSE(a.rect.intersects(b.rect)) << a.name.toStdString() << " and " << b.name.toStdString();
    }
  }
  auto* label = FindAs<TLabel>("Label7");
  auto* list = FindAs<TsuiComboBox>("suiComboBox_McuBaudRate");
  ASSERT_TRUE(label && list);
  // With Label7 at x 5 and the list at x 61, the text "BaudRate" must advance fewer than 56 pixels
  // in the label's own font.
  EXPECT_LT(label->x() + label->fontMetrics().horizontalAdvance(label->text()), list->x());
  // Qt keeps children() in stacking order, with later children painted on top. The list coming
  // after the label therefore means the list covers the label's empty tail.
  const QObjectList& siblings = m_form.suiGroupBox6->children();
  EXPECT_GT(siblings.indexOf(list), siblings.indexOf(label));
}

// Each focusable control gets a sort key of (its group box's tab order, its own tab order).
// Controls placed directly on suiForm1 get (their own tab order, -1). For example,
// suiComboBox_PcParity gets (2,3) and btn_WriteAll gets (11,-1), so the sort walks group by group
// and then in order within each group.
TEST_F(FormResourceTest, TabFollowsTheTabOrderOfEachParent) {
  // Depth first: the parent's place among its siblings, then the control's.
  std::map<std::string, int> tabOf;
  // Maps each name to its tab order, so a control's parent group can be looked up by name.
  for (const Control& c : Layout()) tabOf[c.name] = c.tabOrder;
  std::vector<std::pair<std::pair<int, int>, std::string>> focusable;
  for (const Control& c : Layout()) {
    QWidget* widget = Find(c.name);
    // Labels, panels, the status bar and the form report no tab focus, so they drop out here, not
    // because of their -1.
    if (widget == nullptr || !(widget->focusPolicy() & Qt::TabFocus)) continue;
    const bool onForm = QLatin1String(c.parent) == QLatin1String("suiForm1");
    const int outer = onForm ? c.tabOrder : tabOf[c.parent];
    focusable.push_back({{outer, onForm ? -1 : c.tabOrder}, c.name});
  }
  std::sort(focusable.begin(), focusable.end());
  std::vector<std::string> expected;
  for (const auto& entry : focusable) expected.push_back(entry.second);
  // The count is the 11 lists, 3 number edits and 3 buttons. A change in focus policy anywhere
  // shows up here first.
  ASSERT_EQ(expected.size(), 17u);  // the lists, edits and buttons

  // Tab visits buttons too, as on the desktops the form was laid out for;
  // some platforms leave buttons out unless told.
  QStyleHints* hints = QGuiApplication::styleHints();
  // The style hint is global to the application, so it is saved here and restored at the end for
  // the tests that follow.
  const Qt::TabFocusBehavior before = hints->tabFocusBehavior();
  hints->setTabFocusBehavior(Qt::TabFocusAllControls);
  // Focus and key events only work in a shown, active window.
  ASSERT_TRUE(test_support::ShowActive(m_form));
  // The request buttons take part while a port is open.
  m_form.btn_WriteAll->setEnabled(true);
  m_form.btn_ReadAll->setEnabled(true);
  Find(expected.front().c_str())->setFocus(Qt::TabFocusReason);
  std::vector<std::string> visited;
  // The loop runs one more time than there are controls, 18 for 17. The last Tab must therefore
  // wrap from the last control back to the first.
  for (std::size_t i = 0; i <= expected.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    visited.push_back(focus->objectName().toStdString());
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  std::vector<std::string> round = expected;
  round.push_back(expected.front());  // and round again
  EXPECT_EQ(visited, round);
  hints->setTabFocusBehavior(before);
}

// Index is the expected ItemIndex; -1 means nothing is chosen.
struct ListCase {
  const char* name;
  QStringList items;
  int index;
};

// The port list is empty in the unshown form, since ports are listed only when the window is
// shown. Default texts by index include "9600" for the baud rates, "2048" for RfFactor, "125K" for
// RFBW, "7" for Power and "32ms" for suiComboBox3.
const ListCase kLists[] = {
    {"suiComboBox_PcPort", {}, -1},
    {"suiComboBox_PcBaudRate", kBaudRates, 3},
    {"suiComboBox_PcParity", kParities, 0},
    {"suiComboBox_McuBaudRate", kBaudRates, 3},
    {"suiComboBox_McuParity", kParities, 0},
    {"suiComboBox_RfFactor", {"128", "256", "512", "1024", "2048", "4096"}, 4},
    {"suiComboBox1", {"Standard", "Central", "Node"}, 0},
    {"suiComboBox_RFBW", {"62.5K", "125K", "250K", "500K"}, 1},
    {"suiComboBox_Power", {"1", "2", "3", "4", "5", "6", "7"}, 6},
    {"suiComboBox2", {"2s", "4s", "6s", "8s", "10s"}, 0},
    {"suiComboBox3", {"2ms", "4ms", "8ms", "16ms", "32ms", "64ms"}, 4},
};

// Combines the fixture's fresh form and its Find helpers with one row of kLists for each test
// instance.
class FormResourceListTest : public FormResourceTest, public testing::WithParamInterface<ListCase> {};

INSTANTIATE_TEST_SUITE_P(Lists, FormResourceListTest, testing::ValuesIn(kLists),
                         test_support::RowName<ListCase>);

TEST_P(FormResourceListTest, HoldsItsItemsAndDefault) {
  auto* list = FindAs<TsuiComboBox>(GetParam().name);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Items(), GetParam().items);
  EXPECT_EQ(list->ItemIndex(), GetParam().index);
  // A non-editable list keeps the user to the listed items, which the code tables index by
  // position.
  EXPECT_FALSE(list->isEditable());
}

// FillSettings and ShowSettings take each list's codes from its table by item
// index: the resource's items must be the table's list texts, in order, and
// every table must have its list.
TEST_F(FormResourceTest, ParameterListsHoldTheListTextsOfTheirCodeTables) {
  // A set of pointers, so each table counts once. The final comparison fails if some table in
  // kTables has no list.
  std::set<const frames::CodeTable*> tables;
  for (const TMainForm::CodeList& c : TMainForm::CodeLists()) {
    SCOPED_TRACE(std::string(c.table->Field()));
    tables.insert(c.table);
    QStringList texts;
    for (const frames::CodeRow& row : c.table->Rows()) {
      // The list text is converted with an explicit length, so it need not end in a null
      // character.
      texts << QString::fromUtf8(row.listText.data(), static_cast<qsizetype>(row.listText.size()));
    }
    // The member pointer is applied to the form to reach the list's widget.
    EXPECT_EQ((m_form.*c.list)->Items(), texts);
  }
  EXPECT_EQ(tables, std::set<const frames::CodeTable*>(frames::kTables.begin(), frames::kTables.end()));
}

TEST_F(FormResourceTest, NumberEditsHoldTheirMasksDefaultsAndColours) {
  struct Case {
    const char* name;
    const char* mask;
    double value;
    const char* text;
    QColor colour;
  };
  // A mask of "0.00" with a value of 434.0 must display "434.00". A mask of "0" with a value of 0
  // displays "0".
  const Case cases[] = {
      {"suiNumberEdit_RfFrequency", "0.00", 434.0, "434.00", kMoneyGreen},
      {"suiNumberEdit_CustID_H", "0", 0.0, "0", kGradientActiveCaption},
      {"suiNumberEdit_NetID", "0", 0.0, "0", kGradientActiveCaption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* edit = FindAs<TsuiNumberEdit>(c.name);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Mask(), QString::fromLatin1(c.mask));
    // An exact comparison works here because 434.0 and 0.0 are stored exactly as doubles.
    EXPECT_EQ(edit->Value(), c.value);
    EXPECT_EQ(edit->Text(), QString::fromLatin1(c.text));
    EXPECT_EQ(edit->AutoSelectSigns(), 2);
    EXPECT_EQ(edit->Color(), c.colour);
    EXPECT_EQ(edit->BorderColor(), kBlack);
    EXPECT_FALSE(edit->hasFrame());
    // Only the horizontal bits are compared, so any vertical alignment flags do not matter.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  }
}

TEST_F(FormResourceTest, CaptionsOfGroupsLabelsAndButtons) {
  struct Case {
    const char* name;
    const char* caption;
  };
  const Case groups[] = {
      {"suiGroupBox1", "Usart"},
      {"suiGroupBox2", "RF_frequency"},
      {"suiGroupBox3", "RF_Factor"},
      {"suiGroupBox10", "RF_Mode"},
      {"suiGroupBox5", "RF_BW"},
      {"suiGroupBox8", "Node ID"},
      {"suiGroupBox9", "Net ID"},
      {"suiGroupBox11", "Sleep_Time"},
      {"suiGroupBox7", "Power"},
      {"suiGroupBox12", "Breath Time"},
      {"suiGroupBox6", "Serial Port Configuration"},
  };
  for (const Case& c : groups) {
    SCOPED_TRACE(c.name);
    auto* group = FindAs<TsuiGroupBox>(c.name);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Caption(), QString::fromLatin1(c.caption));
    EXPECT_EQ(group->BorderColor(), kBlack);
  }
  // The PC group (Label1, Label2) and the module group (Label7, Label8) use the same two captions.
  const Case labels[] = {
      {"Label1", "BaudRate"}, {"Label2", "Parity"}, {"Label3", "MHz"},      {"Label4", "Chips"},
      {"Label9", "Mode"},     {"Label6", "Kbs"},    {"Label7", "BaudRate"}, {"Label8", "Parity"},
  };
  for (const Case& c : labels) {
    SCOPED_TRACE(c.name);
    auto* label = FindAs<TLabel>(c.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), QString::fromLatin1(c.caption));
  }
  const Case buttons[] = {
      {"suiButton_OpenPort", "Open"}, {"btn_WriteAll", "Write All"}, {"btn_ReadAll", "Read All"}};
  for (const Case& c : buttons) {
    SCOPED_TRACE(c.name);
    auto* button = FindAs<TsuiButton>(c.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), QString::fromLatin1(c.caption));
  }
}

TEST_F(FormResourceTest, ColoursOfTheSkin) {
  EXPECT_EQ(m_form.suiForm1->Color(), kSurface);
  EXPECT_EQ(m_form.suiForm1->BorderColor(), kBlack);
  EXPECT_EQ(m_form.suiStatusBar1->PanelColor(), kSurface);
  EXPECT_EQ(m_form.Label8->Color(), kSurface);
  // Group boxes are checked through their palette's Window role rather than a Color getter. The
  // check covers every TsuiGroupBox in the form, not only the table's rows.
  for (TsuiGroupBox* group : m_form.findChildren<TsuiGroupBox*>()) {
    EXPECT_EQ(group->palette().color(QPalette::Window), kSurface) << group->objectName().toStdString();
  }
  // The check covers every list the form holds, so a list added outside the table is held to the
  // same skin.
  for (TsuiComboBox* list : m_form.findChildren<TsuiComboBox*>()) {
    SCOPED_TRACE(list->objectName().toStdString());
    EXPECT_EQ(list->Color(), kLime);
    EXPECT_EQ(list->BorderColor(), kBlack);
    EXPECT_EQ(list->ArrowColor(), kBlack);
    EXPECT_EQ(list->ButtonColor(), kSurface);
    EXPECT_EQ(list->ItemHeight(), 13);
  }
}

// The names and heights are design properties. QFontInfo reports the family actually resolved, so
// the controls only need to end up with the same family as the form, even where the named font is
// missing.
TEST_F(FormResourceTest, FontsAreTheDesignFontsAtTheirPixelSizes) {
  EXPECT_EQ(m_form.suiForm1->FontName(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(m_form.suiForm1->FontHeight(), 11);
  EXPECT_EQ(m_form.suiForm1->TitleFontName(), QStringLiteral("Tahoma"));
  EXPECT_EQ(m_form.suiForm1->TitleFontHeight(), 11);
  EXPECT_TRUE(m_form.suiForm1->TitleFont().bold());
  const QString family = QFontInfo(m_form.suiForm1->font()).family();
  for (const Control& c : Layout()) {
    QWidget* widget = Find(c.name);
    // suiForm1's own font is the reference, so it is not compared with itself.
    if (widget == nullptr || widget == m_form.suiForm1) continue;
    EXPECT_EQ(widget->font().pixelSize(), 11) << c.name;
    EXPECT_EQ(QFontInfo(widget->font()).family(), family) << c.name;
  }
}

TEST_F(FormResourceTest, TheWindowIsAFixedFramelessDialogCentredOnTheDesktop) {
  // Setting the minimum and maximum sizes equal to the size is what keeps the window from being
  // resized.
  EXPECT_EQ(m_form.size(), QSize(393, 322));
  EXPECT_EQ(m_form.minimumSize(), QSize(393, 322));
  EXPECT_EQ(m_form.maximumSize(), QSize(393, 322));
  EXPECT_TRUE(m_form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(m_form.windowTitle(), QStringLiteral("Vesk_7T"));
  EXPECT_EQ(m_form.suiForm1->Caption(), QStringLiteral("Vesk_7T"));
  EXPECT_FALSE(m_form.windowIcon().isNull());
  // virtualGeometry spans every screen of the desktop. QRect::center rounds down, so a tolerance
  // of one pixel allows for the rounding on the odd 393 width.
  const QPoint desktopCentre = QGuiApplication::primaryScreen()->virtualGeometry().center();
  EXPECT_LE((m_form.geometry().center() - desktopCentre).manhattanLength(), 1);
}

TEST_F(FormResourceTest, PicturesStatusBarAndTimer) {
  // Made at the size of their panels (and twice that: picture_resolution_test).
  EXPECT_EQ(m_form.img1->Picture().pixmap(QSize(131, 121), 1.0).size(), QSize(131, 121));
  EXPECT_EQ(m_form.img2->Picture().pixmap(QSize(135, 61), 1.0).size(), QSize(135, 61));
  // Each entry gives a panel's width and text alignment: port state, result, then clock.
  EXPECT_EQ(m_form.suiStatusBar1->PanelSpecs(),
            (QStringList{QStringLiteral("120 left"), QStringLiteral("160 center"),
                         QStringLiteral("60 center")}));
  // All three panels are empty before the window is shown; the clock text is filled in at
  // start-up.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_form.suiStatusBar1->PanelText(i), QString());
  // The timer is disabled in the resource, with a 1000 ms interval.
  EXPECT_FALSE(m_form.tmr1->Enabled());
  EXPECT_EQ(m_form.tmr1->Interval(), 1000);
  EXPECT_FALSE(m_form.tmr1->IsRunning());
  ASSERT_TRUE(test_support::ShowActive(m_form));
  // The timer is a child widget but draws nothing, so it stays hidden even in a shown window.
  EXPECT_FALSE(m_form.tmr1->isVisible());
}

// Each handler is bound by name: disconnecting the binding the resource made
// succeeds only if it was made.
TEST_F(FormResourceTest, HandlersAreBoundByName) {
  struct Binding {
    const char* sender;
    const char* signal;
    const char* slot;
  };
  // SIGNAL and SLOT turn each signature into a string, so the disconnect must match the names
  // exactly as they were bound.
  const Binding bindings[] = {
      {"suiButton_OpenPort", SIGNAL(OnClick()), SLOT(suiButton_OpenPortClick())},
      {"btn_WriteAll", SIGNAL(OnClick()), SLOT(btn_WriteAllClick())},
      {"btn_ReadAll", SIGNAL(OnClick()), SLOT(btn_ReadAllClick())},
      {"tmr1", SIGNAL(OnTimer()), SLOT(tmr1Timer())},
      {"img2", SIGNAL(OnClick()), SLOT(img2Click())},
      {"suiNumberEdit_RfFrequency", SIGNAL(OnChange()), SLOT(suiNumberEdit_RfFrequencyChange())},
      {"suiNumberEdit_CustID_H", SIGNAL(OnChange()), SLOT(suiNumberEdit_CustID_HChange())},
      {"suiNumberEdit_NetID", SIGNAL(OnChange()), SLOT(suiNumberEdit_NetIDChange())},
  };
  for (const Binding& b : bindings) {
    SCOPED_TRACE(b.sender);
    QWidget* sender = Find(b.sender);
    ASSERT_NE(sender, nullptr);
    // This also removes the handler from this test's form, which is harmless because every test
    // gets a new form.
    EXPECT_TRUE(QObject::disconnect(sender, b.signal, &m_form, b.slot));
  }
}

}  // namespace
