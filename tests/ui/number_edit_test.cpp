// The number edit, typed into like a user: text and Value follow each other,
// typing is limited to what the mask can hold, leaving reformats, entering
// selects the last signs, and text that is no number is put back and reported.

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/qt/active_window.h"
#include "tests/support/row_name.h"
#include "ui/TApplication.h"
#include "ui/TsuiNumberEdit.h"

namespace {

// The window holds the edit next to a plain line edit, so focus has somewhere to go. Each OnChange
// is counted and records Value as it stands during the handler. Reports from
// ScopedExceptionHandler collect in m_reports.
class NumberEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QHBoxLayout(&m_window);
    m_edit = new TsuiNumberEdit(&m_window);
    m_other = new QLineEdit(&m_window);
    layout->addWidget(m_edit);
    layout->addWidget(m_other);
    // Reading Value inside the handler lets the tests check that Value was updated before OnChange
    // was raised.
    QObject::connect(m_edit, &TsuiNumberEdit::OnChange, [this] {
      ++m_changes;
      m_valuesSeen.push_back(m_edit->Value());
    });
    ASSERT_TRUE(test_support::ShowActive(m_window));
    // Focus starts outside the edit, so tests that enter it do so on purpose and see the selection
    // that entering makes.
    m_other->setFocus();
  }

  // Empties the edit the way a user does: select everything, backspace.
  void Empty() {
    m_edit->selectAll();
    QTest::keyClick(m_edit, Qt::Key_Backspace);
    ASSERT_EQ(m_edit->Text(), QString());
  }

  void Type(const std::string& keys) {
    // Each character is sent as its own key press, so it goes through the edit's key filtering.
    // Pasting with insert does not.
    for (char key : keys) QTest::keyClick(m_edit, key);
  }

  void Enter() {
    // Tab as the reason makes this count as keyboard entry, which selects the last signs.
    m_edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(m_edit->hasFocus());
  }

  void LeaveByTab() {
    // Tab moves focus to m_other, and losing focus is what makes the edit reformat its text.
    QTest::keyClick(m_edit, Qt::Key_Tab);
    ASSERT_FALSE(m_edit->hasFocus());
  }

  // The edit in `mask`, entered and emptied, ready for typing.
  void StartTyping(const char* mask) {
    m_edit->SetMask(QString::fromLatin1(mask));
    // The value is set before emptying because an emptied edit keeps its last Value, so each case
    // starts from a known 99.
    m_edit->SetValue(99.0);
    Enter();
    Empty();
  }

  void ResetCounts() {
    // Clears whatever SetUp and the case's own preparation raised, so the counts cover only the
    // step under test.
    m_changes = 0;
    m_valuesSeen.clear();
    m_reports.clear();
  }

  // Declared before the window, so they outlive the edit that reports to them.
  int m_changes = 0;
  std::vector<double> m_valuesSeen;
  std::vector<QString> m_reports;
  // Reports raised while the fixture lives land in m_reports.
  ScopedExceptionHandler m_capture{[this](const QString& message) { m_reports.push_back(message); }};
  QWidget m_window;
  TsuiNumberEdit* m_edit = nullptr;
  QLineEdit* m_other = nullptr;
};

using test_support::RowName;

TEST_F(NumberEditTest, StartsAtZeroInTheDefaultMask) {
  // The defaults: mask 0.00, Value 0 shown as 0.00, the last two signs selected on entry,
  // right-aligned text and no frame.
  EXPECT_EQ(m_edit->Mask(), QStringLiteral("0.00"));
  EXPECT_EQ(m_edit->Value(), 0.0);
  EXPECT_EQ(m_edit->Text(), QStringLiteral("0.00"));
  EXPECT_EQ(m_edit->AutoSelectSigns(), 2);
  EXPECT_EQ(m_edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_FALSE(m_edit->hasFrame());
}

struct SetValueCase {
  const char* name;
  const char* mask;
  double value;
  const char* text;
  double valueAfter;
};

class NumberEditSetValue : public NumberEditTest, public testing::WithParamInterface<SetValueCase> {};

// The value is shown rounded to the mask's decimals, and Value then reads that shown number back.
// 434.004 shows 434.00 and Value becomes 434.0. 300.7 in mask 0 shows 301, and 0.25 shows 0. 12345
// gets no thousands separator.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberEditSetValue,
    testing::Values(SetValueCase{"TwoDecimals", "0.00", 868.5, "868.50", 868.5},
                    SetValueCase{"EndsAsShown", "0.00", 434.004, "434.00", 434.0},
                    SetValueCase{"WholeNumberWithDecimals", "0.00", 50.0, "50.00", 50.0},
                    SetValueCase{"NoThousandsSeparator", "0.00", 12345.0, "12345.00", 12345.0},
                    SetValueCase{"RoundedToWhole", "0", 300.7, "301", 301.0},
                    SetValueCase{"LargestNodeId", "0", 65535.0, "65535", 65535.0},
                    SetValueCase{"QuarterRoundedDown", "0", 0.25, "0", 0.0}),
    RowName<SetValueCase>);

TEST_P(NumberEditSetValue, ShowsItInTheMaskAndReadsTheShownNumberBack) {
  const SetValueCase& c = GetParam();
  m_edit->SetMask(QString::fromLatin1(c.mask));
  // Starting from -1 guarantees that the set under test changes the text, so exactly one OnChange
  // is expected.
  m_edit->SetValue(-1.0);  // a different text, so the next set changes it
  ResetCounts();
  m_edit->SetValue(c.value);
  EXPECT_EQ(m_edit->Text(), QString::fromLatin1(c.text));
  EXPECT_EQ(m_edit->Value(), c.valueAfter);
  EXPECT_EQ(m_changes, 1);
}

// In EndsAsShown the text changed and Value became the shown number. Here the text stays 434.00,
// so no OnChange fires and Value keeps the unrounded 434.001.
TEST_F(NumberEditTest, SettingValueThatShowsTheSameTextStoresItWithoutAChange) {
  m_edit->SetValue(434.0);
  ResetCounts();
  m_edit->SetValue(434.001);
  EXPECT_EQ(m_edit->Text(), QStringLiteral("434.00"));
  EXPECT_EQ(m_edit->Value(), 434.001);
  EXPECT_EQ(m_changes, 0);
}

struct NoNumberCase {
  const char* name;
  double value;
};

class NumberEditNoNumber : public NumberEditTest, public testing::WithParamInterface<NoNumberCase> {};

INSTANTIATE_TEST_SUITE_P(
    Values, NumberEditNoNumber,
    testing::Values(NoNumberCase{"NaN", std::numeric_limits<double>::quiet_NaN()},
                    NoNumberCase{"Infinity", std::numeric_limits<double>::infinity()},
                    NoNumberCase{"MinusInfinity", -std::numeric_limits<double>::infinity()}),
    RowName<NoNumberCase>);

// NaN and both infinities are dropped: text, Value and the change count all stay as they were
// after 42.
TEST_P(NumberEditNoNumber, IsNotTaken) {
  m_edit->SetValue(42.0);
  ResetCounts();
  m_edit->SetValue(GetParam().value);
  EXPECT_EQ(m_edit->Value(), 42.0);
  EXPECT_EQ(m_edit->Text(), QStringLiteral("42.00"));
  EXPECT_EQ(m_changes, 0);
}

TEST_F(NumberEditTest, ChangingTheMaskReformatsTheValue) {
  // The stored value is reformatted for each new mask: 12 in mask 0 shows 12, and in 0.00 it shows
  // 12.00.
  m_edit->SetValue(12.0);
  m_edit->SetMask(QStringLiteral("0"));
  EXPECT_EQ(m_edit->Text(), QStringLiteral("12"));
  m_edit->SetMask(QStringLiteral("0.00"));
  EXPECT_EQ(m_edit->Text(), QStringLiteral("12.00"));
}

struct TypingCase {
  const char* name;
  const char* mask;
  std::string keys;
  // `texts` and `values` each need one entry per character of `keys`.
  std::vector<const char*> texts;  // after each key
  std::vector<double> values;      // after each key
};

class NumberEditTyping : public NumberEditTest, public testing::WithParamInterface<TypingCase> {};

// While typing, the text is read as far as it is a number. "12." reads as 12, "0." as 0 and "007"
// as 7, and the leading zeros stay in the text until the edit is left.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberEditTyping,
    testing::Values(TypingCase{"Decimals", "0.00", "12.5", {"1", "12", "12.", "12.5"}, {1, 12, 12, 12.5}},
                    TypingCase{"ZeroPoint", "0.00", "0.25", {"0", "0.", "0.2", "0.25"}, {0, 0, 0.2, 0.25}},
                    TypingCase{"WholeNumber", "0", "305", {"3", "30", "305"}, {3, 30, 305}},
                    TypingCase{"LeadingZeros", "0", "007", {"0", "00", "007"}, {0, 0, 7}}),
    RowName<TypingCase>);

// m_valuesSeen matching `values` proves one OnChange per key, each already seeing that key's
// Value.
TEST_P(NumberEditTyping, EveryCharacterIsReadIntoValueBeforeOnChange) {
  const TypingCase& c = GetParam();
  StartTyping(c.mask);
  ResetCounts();
  for (std::size_t i = 0; i < c.keys.size(); ++i) {
    QTest::keyClick(m_edit, c.keys[i]);
    EXPECT_EQ(m_edit->Text(), QString::fromLatin1(c.texts[i])) << "after key " << i;
    EXPECT_EQ(m_edit->Value(), c.values[i]) << "after key " << i;
  }
  // One change per key, each seeing the value already read.
  EXPECT_EQ(m_valuesSeen, c.values);
  EXPECT_TRUE(m_reports.empty());
}

struct KeptValueCase {
  const char* name;
  const char* text;
};

class NumberEditKeepsValue : public NumberEditTest, public testing::WithParamInterface<KeptValueCase> {};

// Neither an empty text nor a lone minus is a number. Value stays 42 and OnChange still fires, but
// nothing is reported.
INSTANTIATE_TEST_SUITE_P(Texts, NumberEditKeepsValue,
                         testing::Values(KeptValueCase{"EmptyText", ""}, KeptValueCase{"LoneMinus", "-"}),
                         RowName<KeptValueCase>);

TEST_P(NumberEditKeepsValue, AndStillRaisesOnChange) {
  m_edit->SetValue(42.0);
  ResetCounts();
  m_edit->SetText(QString::fromLatin1(GetParam().text));
  EXPECT_EQ(m_edit->Value(), 42.0);
  EXPECT_EQ(m_changes, 1);
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(NumberEditTest, BackspacingToEmptyKeepsTheLastValue) {
  m_edit->SetMask(QStringLiteral("0"));
  m_edit->SetValue(57.0);
  Enter();
  // Entering selects the last two signs, which here is all of "57". End drops that selection so
  // that Backspace removes only the 7.
  QTest::keyClick(m_edit, Qt::Key_End);
  QTest::keyClick(m_edit, Qt::Key_Backspace);
  EXPECT_EQ(m_edit->Value(), 5.0);
  // 57 becomes 5 with Value 5, and then an empty text with Value still 5.
  QTest::keyClick(m_edit, Qt::Key_Backspace);
  EXPECT_EQ(m_edit->Text(), QString());
  EXPECT_EQ(m_edit->Value(), 5.0);
}

struct RefusedCase {
  const char* name;
  const char* mask;
  std::string keys;
  const char* text;
};

class NumberEditTypingAccepts : public NumberEditTest, public testing::WithParamInterface<RefusedCase> {};

// Refused keys are dropped silently. A second point is refused ("1.2.3" gives "1.23"), and mask 0
// has no decimals, so the point is refused there. A minus is taken only when the mask starts with
// one. Letters, spaces, commas, plus and e are all refused, so "+1e2" leaves "12".
INSTANTIATE_TEST_SUITE_P(Keys, NumberEditTypingAccepts,
                         testing::Values(RefusedCase{"OneDecimalSeparator", "0.00", "1.2.3", "1.23"},
                                         RefusedCase{"NoSeparatorWithoutDecimalsInTheMask", "0", "1.5",
                                                     "15"},
                                         RefusedCase{"NoMinusWithoutOneInTheMask", "0.00", "-5", "5"},
                                         RefusedCase{"AMinusWithOneInTheMask", "-0", "-5", "-5"},
                                         RefusedCase{"NoLettersOrSpaces", "0.00", "x7a ", "7"},
                                         RefusedCase{"NoGroupSeparator", "0.00", "1,5", "15"},
                                         RefusedCase{"NoPlusOrExponent", "0.00", "+1e2", "12"}),
                         RowName<RefusedCase>);

TEST_P(NumberEditTypingAccepts, OnlyDigitsAndWhatTheMaskAllows) {
  const RefusedCase& c = GetParam();
  StartTyping(c.mask);
  Type(c.keys);
  EXPECT_EQ(m_edit->Text(), QString::fromLatin1(c.text));
  // Refused keys raise no report.
  EXPECT_TRUE(m_reports.empty());
}

TEST_F(NumberEditTest, ADecimalSeparatorMayReplaceASelectedOne) {
  // 1.5 shows as 1.50.
  m_edit->SetValue(1.5);
  Enter();
  m_edit->setSelection(1, 1);  // the "."
  // A point is normally refused while the text already holds one, but here it replaces the
  // selected point, so the text is unchanged.
  QTest::keyClick(m_edit, '.');
  EXPECT_EQ(m_edit->Text(), QStringLiteral("1.50"));
}

TEST_F(NumberEditTest, EditingKeysStillWork) {
  m_edit->SetValue(123.0);
  Enter();
  // Home clears the selection made on entry and puts the cursor at the start, so Delete removes
  // the 1: "23.00", and Value follows to 23.
  QTest::keyClick(m_edit, Qt::Key_Home);
  QTest::keyClick(m_edit, Qt::Key_Delete);
  EXPECT_EQ(m_edit->Text(), QStringLiteral("23.00"));
  EXPECT_EQ(m_edit->Value(), 23.0);
}

struct BadTextCase {
  const char* name;
  bool typed;        // typed as a key, else pasted into the edit
  const char* text;  // what reaches the edit
};

class NumberEditBadText : public NumberEditTest, public testing::WithParamInterface<BadTextCase> {};

// A lone point passes the key filter but is no number. The other texts are pasted, which bypasses
// the filter, so they reach the number check unfiltered.
INSTANTIATE_TEST_SUITE_P(Texts, NumberEditBadText,
                         testing::Values(BadTextCase{"LoneSeparatorTyped", true, "."},
                                         BadTextCase{"LettersPasted", false, "abc"},
                                         BadTextCase{"InfinityPasted", false, "inf"},
                                         BadTextCase{"NotANumberPasted", false, "nan"},
                                         BadTextCase{"OverflowPasted", false, "1e999"},
                                         BadTextCase{"TwoPointsPasted", false, "1.2.3"}),
                         RowName<BadTextCase>);

TEST_P(NumberEditBadText, IsPutBackAndReported) {
  const BadTextCase& c = GetParam();
  m_edit->SetValue(42.0);
  Enter();
  Empty();
  ResetCounts();
  if (c.typed) {
    Type(c.text);
  } else {
    // insert puts the whole text in at once, without key events.
    m_edit->insert(QString::fromLatin1(c.text));
  }
  // The text goes back to the last value formatted in the mask, and exactly one report quotes what
  // was entered. The one recorded OnChange already sees 42.
  EXPECT_EQ(m_edit->Text(), QStringLiteral("42.00"));
  EXPECT_EQ(m_edit->Value(), 42.0);
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0],
            QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(c.text)));
  // The put-back text is a change like any other.
  EXPECT_EQ(m_valuesSeen, std::vector<double>{42.0});
}

TEST_F(NumberEditTest, PastedNumbersIgnoreGroupSeparators) {
  Enter();
  Empty();
  // A typed comma would be refused, but a pasted one is taken as a group separator and dropped:
  // 1,234.5 reads as 1234.5 with no report.
  m_edit->insert(QStringLiteral("1,234.5"));
  EXPECT_EQ(m_edit->Value(), 1234.5);
  EXPECT_TRUE(m_reports.empty());
}

struct LeaveCase {
  const char* name;
  const char* mask;
  std::string keys;  // typed into the emptied edit
  const char* shown;
  double value;
};

class NumberEditLeaving : public NumberEditTest, public testing::WithParamInterface<LeaveCase> {};

// On leaving, the typed text is rewritten in the mask's format. "12." becomes 12.00 and "0042"
// becomes 42. An empty text or a lone minus becomes zero in the mask's format.
INSTANTIATE_TEST_SUITE_P(Texts, NumberEditLeaving,
                         testing::Values(LeaveCase{"WholeNumber", "0.00", "434", "434.00", 434.0},
                                         LeaveCase{"TrailingSeparator", "0.00", "12.", "12.00", 12.0},
                                         LeaveCase{"OneDecimal", "0.00", "7.5", "7.50", 7.5},
                                         LeaveCase{"EmptyWithDecimals", "0.00", "", "0.00", 0.0},
                                         LeaveCase{"EmptyWhole", "0", "", "0", 0.0},
                                         LeaveCase{"LeadingZeros", "0", "0042", "42", 42.0},
                                         LeaveCase{"LoneMinus", "-0", "-", "0", 0.0}),
                         RowName<LeaveCase>);

TEST_P(NumberEditLeaving, RewritesTheTextInTheMasksFormat) {
  const LeaveCase& c = GetParam();
  StartTyping(c.mask);
  Type(c.keys);
  LeaveByTab();
  EXPECT_EQ(m_edit->Text(), QString::fromLatin1(c.shown));
  EXPECT_EQ(m_edit->Value(), c.value);
}

TEST_F(NumberEditTest, AnEmptiedEditKeepsItsValueUntilItLosesTheFocus) {
  m_edit->SetValue(434.0);
  Enter();
  Empty();
  // While the edit still has focus, the empty text keeps Value at 434. Leaving turns it into 0.00
  // and Value 0.
  EXPECT_EQ(m_edit->Value(), 434.0);
  LeaveByTab();
  EXPECT_EQ(m_edit->Text(), QStringLiteral("0.00"));
  EXPECT_EQ(m_edit->Value(), 0.0);
}

TEST_F(NumberEditTest, AnotherWindowTakingTheFocusDoesNotEndTheEditing) {
  m_edit->SetValue(434.0);
  Enter();
  Empty();
  QWidget elsewhere;
  // Activating another window does not reformat: the text stays empty and Value stays 434.
  ASSERT_TRUE(test_support::ShowActive(elsewhere));
  EXPECT_EQ(m_edit->Text(), QString());
  EXPECT_EQ(m_edit->Value(), 434.0);
}

struct EnterCase {
  const char* name;
  const char* mask;
  double value;
  int signs;
  const char* selected;
};

class NumberEditEntering : public NumberEditTest, public testing::WithParamInterface<EnterCase> {};

// The last `signs` characters are selected. "434.00" with 2 selects "00". A one-character "0" with
// 2 selects all of it. 1234 with 3 selects "234". 0 selects nothing.
INSTANTIATE_TEST_SUITE_P(Signs, NumberEditEntering,
                         testing::Values(EnterCase{"TheDecimals", "0.00", 434.0, 2, "00"},
                                         EnterCase{"FewerCharactersThanSigns", "0", 0.0, 2, "0"},
                                         EnterCase{"ThreeDigits", "0", 1234.0, 3, "234"},
                                         EnterCase{"NoSigns", "0.00", 434.0, 0, ""}),
                         RowName<EnterCase>);

TEST_P(NumberEditEntering, ByKeyboardSelectsTheLastSigns) {
  const EnterCase& c = GetParam();
  m_edit->SetMask(QString::fromLatin1(c.mask));
  m_edit->SetValue(c.value);
  m_edit->SetAutoSelectSigns(c.signs);
  // Focus is put on m_other first so that Backtab enters the edit from outside, as keyboard entry.
  m_other->setFocus();
  QTest::keyClick(m_other, Qt::Key_Backtab);  // back into the edit
  ASSERT_TRUE(m_edit->hasFocus());
  EXPECT_EQ(m_edit->selectedText(), QString::fromLatin1(c.selected));
  // The cursor ends at the end of the text, after the selected signs.
  EXPECT_EQ(m_edit->cursorPosition(), m_edit->Text().size());
}

TEST_F(NumberEditTest, ClickingSelectsTheLastSigns) {
  m_edit->SetValue(868.5);
  // x 5 is at the left of the right-aligned text. A click there still selects the last two signs,
  // "50", rather than just placing the cursor.
  QTest::mouseClick(m_edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, m_edit->height() / 2));
  EXPECT_TRUE(m_edit->hasFocus());
  EXPECT_EQ(m_edit->selectedText(), QStringLiteral("50"));
  // A second click, already inside, selects them again.
  m_edit->deselect();
  // The edit already has focus, yet a second click selects the signs again.
  QTest::mouseClick(m_edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, m_edit->height() / 2));
  EXPECT_EQ(m_edit->selectedText(), QStringLiteral("50"));
}

TEST_F(NumberEditTest, TypingAfterEnteringReplacesTheDecimals) {
  m_edit->SetValue(434.0);
  Enter();
  // Entry selects "00", so typing 25 replaces the decimals: 434.25.
  Type("25");
  EXPECT_EQ(m_edit->Text(), QStringLiteral("434.25"));
  EXPECT_EQ(m_edit->Value(), 434.25);
}

TEST_F(NumberEditTest, FollowsTheDecimalSeparatorOfItsLocale) {
  // With the German locale the comma is the decimal separator and the point groups thousands. The
  // display, the key filter and the reading all follow this.
  m_edit->setLocale(QLocale(QLocale::German, QLocale::Germany));
  m_edit->SetValue(434.5);
  EXPECT_EQ(m_edit->Text(), QStringLiteral("434,50"));
  Enter();
  Empty();
  // The typed point is refused, so "1.2,5" leaves "12,5", which reads as 12.5.
  Type("1.2,5");  // the point is refused, the comma taken
  EXPECT_EQ(m_edit->Text(), QStringLiteral("12,5"));
  EXPECT_EQ(m_edit->Value(), 12.5);
  m_edit->SetText(QStringLiteral("1.234,5"));  // group separator ignored
  EXPECT_EQ(m_edit->Value(), 1234.5);
  EXPECT_TRUE(m_reports.empty());
}

// The corners show the black border, and 3 pixels in at mid-height shows the edit's colour.
TEST_F(NumberEditTest, DrawsItsColourAndABlackBorder) {
  m_edit->SetColor(QColor(0xC0, 0xDC, 0xC0));
  m_edit->SetValue(1.0);
  const QImage image = m_edit->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(0xC0, 0xDC, 0xC0));
}

}  // namespace
