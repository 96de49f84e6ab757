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

#include "ui/TApplication.h"
#include "ui/TsuiNumberEdit.h"

namespace {

class NumberEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QHBoxLayout(&window_);
    edit_ = new TsuiNumberEdit(&window_);
    other_ = new QLineEdit(&window_);
    layout->addWidget(edit_);
    layout->addWidget(other_);
    QObject::connect(edit_, &TsuiNumberEdit::OnChange, [this] {
      ++changes_;
      valuesSeen_.push_back(edit_->Value());
    });
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    other_->setFocus();
  }

  // Empties the edit the way a user does: select everything, backspace.
  void Empty() {
    edit_->selectAll();
    QTest::keyClick(edit_, Qt::Key_Backspace);
    ASSERT_EQ(edit_->Text(), QString());
  }

  void Type(const std::string& keys) {
    for (char key : keys) QTest::keyClick(edit_, key);
  }

  void Enter() {
    edit_->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit_->hasFocus());
  }

  void LeaveByTab() {
    QTest::keyClick(edit_, Qt::Key_Tab);
    ASSERT_FALSE(edit_->hasFocus());
  }

  void ResetCounts() {
    changes_ = 0;
    valuesSeen_.clear();
    reports_.clear();
  }

  // Declared before the window, so they outlive the edit that reports to them.
  int changes_ = 0;
  std::vector<double> valuesSeen_;
  std::vector<QString> reports_;
  ScopedExceptionHandler capture_{[this](const QString& message) { reports_.push_back(message); }};
  QWidget window_;
  TsuiNumberEdit* edit_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(NumberEditTest, StartsAtZeroInTheDefaultMask) {
  EXPECT_EQ(edit_->Mask(), QStringLiteral("0.00"));
  EXPECT_EQ(edit_->Value(), 0.0);
  EXPECT_EQ(edit_->Text(), QStringLiteral("0.00"));
  EXPECT_EQ(edit_->AutoSelectSigns(), 2);
  EXPECT_EQ(edit_->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_FALSE(edit_->hasFrame());
}

struct SetValueCase {
  const char* mask;
  double value;
  const char* text;
  double valueAfter;
};

TEST_F(NumberEditTest, SettingValueShowsItInTheMaskAndReadsTheShownNumberBack) {
  const SetValueCase cases[] = {
      {"0.00", 868.5, "868.50", 868.5},
      {"0.00", 434.004, "434.00", 434.0},  // Value ends as shown
      {"0.00", 50.0, "50.00", 50.0},
      {"0.00", 12345.0, "12345.00", 12345.0},  // no thousands separator
      {"0", 300.7, "301", 301.0},
      {"0", 65535.0, "65535", 65535.0},
      {"0", 0.25, "0", 0.0},
  };
  for (const SetValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
    edit_->SetMask(QString::fromLatin1(c.mask));
    edit_->SetValue(-1.0);  // a different text, so the next set changes it
    ResetCounts();
    edit_->SetValue(c.value);
    EXPECT_EQ(edit_->Text(), QString::fromLatin1(c.text));
    EXPECT_EQ(edit_->Value(), c.valueAfter);
    EXPECT_EQ(changes_, 1);
  }
}

TEST_F(NumberEditTest, SettingValueThatShowsTheSameTextStoresItWithoutAChange) {
  edit_->SetValue(434.0);
  ResetCounts();
  edit_->SetValue(434.001);
  EXPECT_EQ(edit_->Text(), QStringLiteral("434.00"));
  EXPECT_EQ(edit_->Value(), 434.001);
  EXPECT_EQ(changes_, 0);
}

TEST_F(NumberEditTest, ValuesThatAreNoNumberAreNotTaken) {
  edit_->SetValue(42.0);
  ResetCounts();
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    edit_->SetValue(bad);
    EXPECT_EQ(edit_->Value(), 42.0);
    EXPECT_EQ(edit_->Text(), QStringLiteral("42.00"));
  }
  EXPECT_EQ(changes_, 0);
}

TEST_F(NumberEditTest, ChangingTheMaskReformatsTheValue) {
  edit_->SetValue(12.0);
  edit_->SetMask(QStringLiteral("0"));
  EXPECT_EQ(edit_->Text(), QStringLiteral("12"));
  edit_->SetMask(QStringLiteral("0.00"));
  EXPECT_EQ(edit_->Text(), QStringLiteral("12.00"));
}

struct TypingCase {
  const char* mask;
  std::string keys;
  std::vector<const char*> texts;  // after each key
  std::vector<double> values;      // after each key
};

TEST_F(NumberEditTest, EveryTypedCharacterIsReadIntoValueBeforeOnChange) {
  const TypingCase cases[] = {
      {"0.00", "12.5", {"1", "12", "12.", "12.5"}, {1, 12, 12, 12.5}},
      {"0.00", "0.25", {"0", "0.", "0.2", "0.25"}, {0, 0, 0.2, 0.25}},
      {"0", "305", {"3", "30", "305"}, {3, 30, 305}},
      {"0", "007", {"0", "00", "007"}, {0, 0, 7}},
  };
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " typing " + c.keys);
    edit_->SetMask(QString::fromLatin1(c.mask));
    edit_->SetValue(99.0);
    Enter();
    Empty();
    ResetCounts();
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      QTest::keyClick(edit_, c.keys[i]);
      EXPECT_EQ(edit_->Text(), QString::fromLatin1(c.texts[i])) << "after key " << i;
      EXPECT_EQ(edit_->Value(), c.values[i]) << "after key " << i;
    }
    // One change per key, each seeing the value already read.
    EXPECT_EQ(valuesSeen_, c.values);
    EXPECT_TRUE(reports_.empty());
  }
}

TEST_F(NumberEditTest, EmptyTextOrLoneMinusKeepsValueAndStillRaisesOnChange) {
  for (const char* text : {"", "-"}) {
    SCOPED_TRACE(text);
    edit_->SetValue(42.0);
    ResetCounts();
    edit_->SetText(QString::fromLatin1(text));
    EXPECT_EQ(edit_->Value(), 42.0);
    EXPECT_EQ(changes_, 1);
    EXPECT_TRUE(reports_.empty());
  }
}

TEST_F(NumberEditTest, BackspacingToEmptyKeepsTheLastValue) {
  edit_->SetMask(QStringLiteral("0"));
  edit_->SetValue(57.0);
  Enter();
  QTest::keyClick(edit_, Qt::Key_End);
  QTest::keyClick(edit_, Qt::Key_Backspace);
  EXPECT_EQ(edit_->Value(), 5.0);
  QTest::keyClick(edit_, Qt::Key_Backspace);
  EXPECT_EQ(edit_->Text(), QString());
  EXPECT_EQ(edit_->Value(), 5.0);
}

struct RefusedCase {
  const char* mask;
  std::string keys;
  const char* text;
};

TEST_F(NumberEditTest, TypingAcceptsOnlyDigitsAndWhatTheMaskAllows) {
  const RefusedCase cases[] = {
      {"0.00", "1.2.3", "1.23"},   // one decimal separator
      {"0", "1.5", "15"},          // none without decimals in the mask
      {"0.00", "-5", "5"},         // no minus without one in the mask
      {"-0", "-5", "-5"},          // ... and one with it
      {"0.00", "x7a ", "7"},       // letters and spaces
      {"0.00", "1,5", "15"},       // the group separator is not typed
      {"0.00", "+1e2", "12"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " typing " + c.keys);
    edit_->SetMask(QString::fromLatin1(c.mask));
    Enter();
    Empty();
    Type(c.keys);
    EXPECT_EQ(edit_->Text(), QString::fromLatin1(c.text));
    EXPECT_TRUE(reports_.empty());
  }
}

TEST_F(NumberEditTest, ADecimalSeparatorMayReplaceASelectedOne) {
  edit_->SetValue(1.5);
  Enter();
  edit_->setSelection(1, 1);  // the "."
  QTest::keyClick(edit_, '.');
  EXPECT_EQ(edit_->Text(), QStringLiteral("1.50"));
}

TEST_F(NumberEditTest, EditingKeysStillWork) {
  edit_->SetValue(123.0);
  Enter();
  QTest::keyClick(edit_, Qt::Key_Home);
  QTest::keyClick(edit_, Qt::Key_Delete);
  EXPECT_EQ(edit_->Text(), QStringLiteral("23.00"));
  EXPECT_EQ(edit_->Value(), 23.0);
}

struct BadTextCase {
  const char* name;
  bool typed;        // typed as a key, else pasted into the edit
  const char* text;  // what reaches the edit
};

TEST_F(NumberEditTest, TextThatIsNoNumberIsPutBackAndReported) {
  const BadTextCase cases[] = {
      {"lone separator typed", true, "."},
      {"letters pasted", false, "abc"},
      {"infinity pasted", false, "inf"},
      {"not-a-number pasted", false, "nan"},
      {"overflow pasted", false, "1e999"},
      {"two points pasted", false, "1.2.3"},
  };
  for (const BadTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    edit_->SetValue(42.0);
    Enter();
    Empty();
    ResetCounts();
    if (c.typed) {
      Type(c.text);
    } else {
      edit_->insert(QString::fromLatin1(c.text));
    }
    EXPECT_EQ(edit_->Text(), QStringLiteral("42.00"));
    EXPECT_EQ(edit_->Value(), 42.0);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0],
              QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(c.text)));
    // The put-back text is a change like any other.
    EXPECT_EQ(valuesSeen_, std::vector<double>{42.0});
  }
}

TEST_F(NumberEditTest, PastedNumbersIgnoreGroupSeparators) {
  Enter();
  Empty();
  edit_->insert(QStringLiteral("1,234.5"));
  EXPECT_EQ(edit_->Value(), 1234.5);
  EXPECT_TRUE(reports_.empty());
}

struct LeaveCase {
  const char* mask;
  std::string keys;  // typed into the emptied edit
  const char* shown;
  double value;
};

TEST_F(NumberEditTest, LeavingRewritesTheTextInTheMasksFormat) {
  const LeaveCase cases[] = {
      {"0.00", "434", "434.00", 434.0},
      {"0.00", "12.", "12.00", 12.0},
      {"0.00", "7.5", "7.50", 7.5},
      {"0.00", "", "0.00", 0.0},
      {"0", "", "0", 0.0},
      {"0", "0042", "42", 42.0},
      {"-0", "-", "0", 0.0},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " typed '" + c.keys + "'");
    edit_->SetMask(QString::fromLatin1(c.mask));
    edit_->SetValue(99.0);
    Enter();
    Empty();
    Type(c.keys);
    LeaveByTab();
    EXPECT_EQ(edit_->Text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(edit_->Value(), c.value);
  }
}

TEST_F(NumberEditTest, AnEmptiedEditKeepsItsValueUntilItLosesTheFocus) {
  edit_->SetValue(434.0);
  Enter();
  Empty();
  EXPECT_EQ(edit_->Value(), 434.0);
  LeaveByTab();
  EXPECT_EQ(edit_->Text(), QStringLiteral("0.00"));
  EXPECT_EQ(edit_->Value(), 0.0);
}

TEST_F(NumberEditTest, AnotherWindowTakingTheFocusDoesNotEndTheEditing) {
  edit_->SetValue(434.0);
  Enter();
  Empty();
  QWidget elsewhere;
  elsewhere.show();
  elsewhere.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
  EXPECT_EQ(edit_->Text(), QString());
  EXPECT_EQ(edit_->Value(), 434.0);
}

TEST_F(NumberEditTest, EnteringByKeyboardSelectsTheLastSigns) {
  struct Case {
    const char* mask;
    double value;
    int signs;
    const char* selected;
  };
  const Case cases[] = {
      {"0.00", 434.0, 2, "00"},
      {"0", 0.0, 2, "0"},  // fewer characters than signs
      {"0", 1234.0, 3, "234"},
      {"0.00", 434.0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " signs " + std::to_string(c.signs));
    edit_->SetMask(QString::fromLatin1(c.mask));
    edit_->SetValue(c.value);
    edit_->SetAutoSelectSigns(c.signs);
    other_->setFocus();
    QTest::keyClick(other_, Qt::Key_Backtab);  // back into the edit
    ASSERT_TRUE(edit_->hasFocus());
    EXPECT_EQ(edit_->selectedText(), QString::fromLatin1(c.selected));
    EXPECT_EQ(edit_->cursorPosition(), edit_->Text().size());
  }
}

TEST_F(NumberEditTest, ClickingSelectsTheLastSigns) {
  edit_->SetValue(868.5);
  QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit_->height() / 2));
  EXPECT_TRUE(edit_->hasFocus());
  EXPECT_EQ(edit_->selectedText(), QStringLiteral("50"));
  // A second click, already inside, selects them again.
  edit_->deselect();
  QTest::mouseClick(edit_, Qt::LeftButton, Qt::NoModifier, QPoint(5, edit_->height() / 2));
  EXPECT_EQ(edit_->selectedText(), QStringLiteral("50"));
}

TEST_F(NumberEditTest, TypingAfterEnteringReplacesTheDecimals) {
  edit_->SetValue(434.0);
  Enter();
  Type("25");
  EXPECT_EQ(edit_->Text(), QStringLiteral("434.25"));
  EXPECT_EQ(edit_->Value(), 434.25);
}

TEST_F(NumberEditTest, FollowsTheDecimalSeparatorOfItsLocale) {
  edit_->setLocale(QLocale(QLocale::German, QLocale::Germany));
  edit_->SetValue(434.5);
  EXPECT_EQ(edit_->Text(), QStringLiteral("434,50"));
  Enter();
  Empty();
  Type("1.2,5");  // the point is refused, the comma taken
  EXPECT_EQ(edit_->Text(), QStringLiteral("12,5"));
  EXPECT_EQ(edit_->Value(), 12.5);
  edit_->SetText(QStringLiteral("1.234,5"));  // group separator ignored
  EXPECT_EQ(edit_->Value(), 1234.5);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(NumberEditTest, DrawsItsColourAndABlackBorder) {
  edit_->SetColor(QColor(0xC0, 0xDC, 0xC0));
  edit_->SetValue(1.0);
  const QImage image = edit_->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(3, image.height() / 2)), QColor(0xC0, 0xDC, 0xC0));
}

}  // namespace
