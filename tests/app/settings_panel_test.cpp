// The settings panel: FillSettings builds the record "Write All" sends,
// ShowSettings loads a received one, and the clamps keep the number edits in
// range while the user types and whenever a value is set.

#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "frames/default_settings.h"
#include "tests/support/qt/active_window.h"
#include "tests/support/qt/main_window_access.h"
#include "tests/support/record_matcher.h"
#include "tests/support/records.h"
#include "tests/support/row_name.h"
#include "ui/TApplication.h"

namespace {

using Field = std::uint8_t ModuleSettings::*;

class SettingsPanelTest : public ::testing::Test {
 protected:
  // Fill and Show reach the form's FillSettings and ShowSettings through MainWindowTestAccess.
  ModuleSettings Fill() const { return MainWindowTestAccess::FillSettings(m_form); }
  void Show(const ModuleSettings& settings) { MainWindowTestAccess::ShowSettings(m_form, settings); }
  // Shows the record the panel holds but for `code` received in `field`.
  void ShowReceivedCode(Field field, std::uint8_t code) {
    // Starting from Fill makes every other field equal to what the panel already shows, so only
    // `field` differs in the record that Show loads.
    ModuleSettings received = Fill();
    received.*field = code;
    Show(received);
  }

  // A missing child gives a non-fatal failure and null; callers must ASSERT on the result before
  // using it.
  TsuiComboBox* List(const char* name) {
    auto* list = m_form.findChild<TsuiComboBox*>(QString::fromLatin1(name));
    EXPECT_NE(list, nullptr) << name;
    return list;
  }
  TsuiNumberEdit* Edit(const char* name) {
    auto* edit = m_form.findChild<TsuiNumberEdit*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
  }

  // Enters the edit and empties it as a user does.
  void EnterAndEmpty(TsuiNumberEdit* edit) {
    // hasFocus holds only once the window is active; the tests that call this first make it active
    // with ShowActive.
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    // Selecting all and pressing Backspace empties the edit by a key press, as a user would,
    // rather than by setting its text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_EQ(edit->Text(), QString());
  }

  std::vector<QString> m_reports;
  // Every message the exception handler gets is collected in m_reports. Members are built in
  // declaration order and destroyed in reverse, so m_reports exists before the lambda can push
  // into it, and the handler is in place both while m_form is built and while it is destroyed.
  ScopedExceptionHandler m_capture{[this](const QString& message) { m_reports.push_back(message); }};
  TMainForm m_form;
};

// Right after construction, the form must fill the record with kDefaultSettings. SameRecord checks
// it field by field, and memcmp checks it byte by byte.
TEST_F(SettingsPanelTest, WriteAllRightAfterStartUpSendsTheResourceDefaults) {
  ModuleSettings filled;
  std::memset(&filled, 0xA5, sizeof filled);  // whatever was there before
  filled = Fill();
  EXPECT_TRUE(test_support::SameRecord(filled, kDefaultSettings));
  // The whole record is overwritten, padding included (a constant's padding is zero).
  EXPECT_EQ(std::memcmp(&filled, &kDefaultSettings, sizeof filled), 0);
}

struct CodeCase {
  const char* list;
  int index;
  Field field;
  std::uint8_t code;
};

// Each row is checked both ways: picking the item must give the code, and receiving the code must
// select the item. A code is not always the item's index. Baud items 0 to 6 give index+1, but the
// last item, 115200, gives 0. RfFactor gives index+7, RFBW index+6 and Power index+1.
const CodeCase kCodeCases[] = {
    {"suiComboBox_McuBaudRate", 0, &ModuleSettings::McuBaudRate, 1},
    {"suiComboBox_McuBaudRate", 3, &ModuleSettings::McuBaudRate, 4},
    {"suiComboBox_McuBaudRate", 6, &ModuleSettings::McuBaudRate, 7},
    {"suiComboBox_McuBaudRate", 7, &ModuleSettings::McuBaudRate, 0},  // 115200
    {"suiComboBox_McuParity", 0, &ModuleSettings::McuParity, 0},
    {"suiComboBox_McuParity", 2, &ModuleSettings::McuParity, 2},
    {"suiComboBox_RfFactor", 0, &ModuleSettings::RfFactor, 7},
    {"suiComboBox_RfFactor", 5, &ModuleSettings::RfFactor, 12},  // 4096
    {"suiComboBox1", 1, &ModuleSettings::RfMode, 1},
    {"suiComboBox1", 2, &ModuleSettings::RfMode, 2},
    {"suiComboBox_RFBW", 0, &ModuleSettings::RfBw, 6},
    {"suiComboBox_RFBW", 3, &ModuleSettings::RfBw, 9},  // 500K
    {"suiComboBox_Power", 0, &ModuleSettings::Power, 1},
    {"suiComboBox_Power", 6, &ModuleSettings::Power, 7},
    {"suiComboBox2", 4, &ModuleSettings::SleepTime, 4},
    {"suiComboBox3", 0, &ModuleSettings::BreathTime, 0},
    {"suiComboBox3", 5, &ModuleSettings::BreathTime, 5},
};

// Gives names such as "suiComboBox_McuBaudRate_Item7". Each list and index pair occurs only once,
// so the names stay unique, as gtest requires.
std::string CodeCaseName(const testing::TestParamInfo<CodeCase>& row) {
  return std::string(row.param.list) + "_Item" + std::to_string(row.param.index);
}

class SettingsPanelCodeTest : public SettingsPanelTest, public testing::WithParamInterface<CodeCase> {};

INSTANTIATE_TEST_SUITE_P(Lists, SettingsPanelCodeTest, testing::ValuesIn(kCodeCases), CodeCaseName);

TEST_P(SettingsPanelCodeTest, ListItemGivesItsCode) {
  const CodeCase& c = GetParam();
  TsuiComboBox* list = List(c.list);
  ASSERT_NE(list, nullptr);
  list->SetItemIndex(c.index);
  EXPECT_EQ(Fill().*c.field, c.code);
}

TEST_P(SettingsPanelCodeTest, ReceivedCodeSelectsItsItem) {
  const CodeCase& c = GetParam();
  TsuiComboBox* list = List(c.list);
  ASSERT_NE(list, nullptr);
  // The list first moves off the expected item: index 0 moves to 1, any other to 0. A Show that
  // left the list alone would then fail the check.
  list->SetItemIndex(c.index == 0 ? 1 : 0);  // somewhere else first
  ShowReceivedCode(c.field, c.code);
  EXPECT_EQ(list->ItemIndex(), c.index);
}

TEST_F(SettingsPanelTest, ReceivedCodesShowTheirItemsTexts) {
  // The lambda is called at once, so Show gets a record that differs from the panel's only in
  // these three codes.
  Show([&] {
    ModuleSettings s = Fill();
    s.RfFactor = 12;
    s.RfBw = 9;
    s.McuBaudRate = 0;
    return s;
  }());
  EXPECT_EQ(List("suiComboBox_RfFactor")->Text(), QStringLiteral("4096"));
  EXPECT_EQ(List("suiComboBox_RFBW")->Text(), QStringLiteral("500K"));
  EXPECT_EQ(List("suiComboBox_McuBaudRate")->Text(), QStringLiteral("115200"));
}

// Key_End moves to the last item. This goes through the keyboard rather than SetItemIndex, and the
// last item must still send code 0.
TEST_F(SettingsPanelTest, PickingTheLastBaudRateWithTheKeyboardSends115200AsCodeZero) {
  TsuiComboBox* list = List("suiComboBox_McuBaudRate");
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(list->Text(), QStringLiteral("115200"));
  EXPECT_EQ(Fill().McuBaudRate, 0);
}

// A received code that a list does not hold.
struct UnheldCase {
  std::string name;  // the field's name and the code, "RfFactor6"
  Field field;
  std::uint8_t code;
  const char* list;
};

// Codes one list does not hold: a case each.
struct UnheldCodes {
  const char* fieldName;
  Field field;
  const char* list;
  std::vector<std::uint8_t> codes;
};

// Flattens the lists into one row per code, named by field name plus code. For example, {"Power",
// ..., {0, 8}} gives the rows "Power0" and "Power8".
std::vector<UnheldCase> Cases(std::initializer_list<UnheldCodes> lists) {
  std::vector<UnheldCase> cases;
  for (const UnheldCodes& list : lists) {
    for (const std::uint8_t code : list.codes) {
      cases.push_back({list.fieldName + std::to_string(code), list.field, code, list.list});
    }
  }
  return cases;
}

class SettingsPanelUnheldCodeTest : public SettingsPanelTest,
                                    public testing::WithParamInterface<UnheldCase> {
 protected:
  // The row's list, put on item `index` before the row's code is received;
  // null when the form has no such list.
  TsuiComboBox* ListAfterTheCodeFrom(int index) {
    // The list is put on `index` before the code arrives, so the result shows whether the received
    // code changed the selection.
    const UnheldCase& c = GetParam();
    TsuiComboBox* list = List(c.list);
    if (list == nullptr) return nullptr;
    list->SetItemIndex(index);
    ShowReceivedCode(c.field, c.code);
    return list;
  }
};

// The codes lie just outside the ones kCodeCases shows as held: RfFactor 6 and 13 around 7 and 12,
// Power 0 and 8 around 1 and 7, baud 8 past 7. Large codes such as 255 are included too.
const std::vector<UnheldCase> kKeptLists = Cases({
    {"RfFactor", &ModuleSettings::RfFactor, "suiComboBox_RfFactor", {6, 13, 255}},
    {"RfMode", &ModuleSettings::RfMode, "suiComboBox1", {3}},
    {"RfBw", &ModuleSettings::RfBw, "suiComboBox_RFBW", {5, 10}},
    {"Power", &ModuleSettings::Power, "suiComboBox_Power", {0, 8}},
    {"McuBaudRate", &ModuleSettings::McuBaudRate, "suiComboBox_McuBaudRate", {8, 255}},
    {"McuParity", &ModuleSettings::McuParity, "suiComboBox_McuParity", {3}},
});

class CodesAListDoesNotHold : public SettingsPanelUnheldCodeTest {};

INSTANTIATE_TEST_SUITE_P(Kept, CodesAListDoesNotHold, testing::ValuesIn(kKeptLists),
                         test_support::RowName<UnheldCase>);

TEST_P(CodesAListDoesNotHold, LeaveItAsItWas) {
  // Starting from item 1, an unheld code must leave the list on item 1.
  TsuiComboBox* list = ListAfterTheCodeFrom(1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ItemIndex(), 1);
}

// Unlike the kept lists, these two clear their selection on an unheld code.
const std::vector<UnheldCase> kBlankedLists = Cases({
    {"SleepTime", &ModuleSettings::SleepTime, "suiComboBox2", {5, 128, 255}},
    {"BreathTime", &ModuleSettings::BreathTime, "suiComboBox3", {6, 200, 255}},
});

class SleepAndBreathListsOnCodesTheyDoNotHold : public SettingsPanelUnheldCodeTest {};

INSTANTIATE_TEST_SUITE_P(Blanked, SleepAndBreathListsOnCodesTheyDoNotHold,
                         testing::ValuesIn(kBlankedLists), test_support::RowName<UnheldCase>);

TEST_P(SleepAndBreathListsOnCodesTheyDoNotHold, GoBlankAndThenSend255) {
  // Starting from item 2, the list must end with no item and empty text. Fill then sends 255 for
  // its field.
  TsuiComboBox* list = ListAfterTheCodeFrom(2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ItemIndex(), -1);
  EXPECT_EQ(list->Text(), QString());
  EXPECT_EQ(Fill().*GetParam().field, 255);
}

struct FrequencyCase {
  const char* name;
  double received;
  const char* shown;
  double value;
};

// Out-of-range frequencies are replaced by 433.00 rather than moved to the nearest bound. 99.99,
// 140 and 990 are kept, while 100, 139.99 and 990.01 are replaced. 0 and 50 are kept too. The
// shown text always has two decimals.
const FrequencyCase kReceivedFrequencies[] = {
    {"Mhz868_50", 868.5, "868.50", 868.5},
    {"Mhz1000", 1000.0, "433.00", 433.0},
    {"Mhz120", 120.0, "433.00", 433.0},
    {"Mhz50", 50.0, "50.00", 50.0},
    {"Mhz990", 990.0, "990.00", 990.0},
    {"Mhz990_01", 990.01, "433.00", 433.0},
    {"Mhz140", 140.0, "140.00", 140.0},
    {"Mhz139_99", 139.99, "433.00", 433.0},
    {"Mhz100", 100.0, "433.00", 433.0},
    {"Mhz99_99", 99.99, "99.99", 99.99},
    {"Mhz0", 0.0, "0.00", 0.0},
};

class AReceivedFrequency : public SettingsPanelTest, public testing::WithParamInterface<FrequencyCase> {};

INSTANTIATE_TEST_SUITE_P(Received, AReceivedFrequency, testing::ValuesIn(kReceivedFrequencies),
                         test_support::RowName<FrequencyCase>);

TEST_P(AReceivedFrequency, IsShownWithTwoDecimalsAndClamped) {
  const FrequencyCase& c = GetParam();
  Show(test_support::AtFrequency(Fill(), c.received));
  EXPECT_EQ(m_form.suiNumberEdit_RfFrequency->Text(), QString::fromLatin1(c.shown));
  // Exact double comparison: the edit's value and the record's RfFrequency must both equal the
  // row's value.
  EXPECT_EQ(m_form.suiNumberEdit_RfFrequency->Value(), c.value);
  EXPECT_EQ(Fill().RfFrequency, c.value);
}

TEST_F(SettingsPanelTest, NodeIdIsSplitIntoTwoCodesAndJoinedAgain) {
  struct Case {
    double nodeId;
    std::uint8_t high;
    std::uint8_t low;
  };
  // NodeId = CustID_H * 256 + CustID_L, so 300 gives 1 and 44. 256.9 is shown as 257, which gives
  // 1 and 1.
  const Case cases[] = {{0, 0, 0},         {255, 0, 255}, {256, 1, 0}, {300, 1, 44},
                        {65535, 255, 255}, {256.9, 1, 1}};  // shown, and so read back, as 257
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodeId);
    m_form.suiNumberEdit_CustID_H->SetValue(c.nodeId);
    const ModuleSettings filled = Fill();
    EXPECT_EQ(filled.CustID_H, c.high);
    EXPECT_EQ(filled.CustID_L, c.low);
  }
  ModuleSettings received = Fill();
  received.CustID_H = 1;
  received.CustID_L = 44;
  received.NetID = 200;
  // The join runs in the opposite direction: 1 and 44 show as 300, and 255 and 255 as 65535.
  Show(received);
  EXPECT_EQ(m_form.suiNumberEdit_CustID_H->Text(), QStringLiteral("300"));
  EXPECT_EQ(m_form.suiNumberEdit_NetID->Text(), QStringLiteral("200"));
  received.CustID_H = 255;
  received.CustID_L = 255;
  received.NetID = 255;
  Show(received);
  EXPECT_EQ(m_form.suiNumberEdit_CustID_H->Value(), 65535.0);
  EXPECT_EQ(m_form.suiNumberEdit_NetID->Value(), 255.0);
}

// A number edit, a value given to it, and the text it shows after.
struct EditCase {
  const char* edit;
  double value;
  const char* shown;
};

TEST_F(SettingsPanelTest, SetValuesAreClampedLikeTypedOnes) {
  const EditCase cases[] = {
      {"suiNumberEdit_RfFrequency", 139.99, "433.00"},
      {"suiNumberEdit_RfFrequency", 990.01, "433.00"},
      {"suiNumberEdit_RfFrequency", 1e12, "433.00"},
      {"suiNumberEdit_CustID_H", 65536, "65535"},
      {"suiNumberEdit_CustID_H", 1e30, "65535"},
      {"suiNumberEdit_NetID", 256, "255"},
      {"suiNumberEdit_NetID", 255, "255"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + std::to_string(c.value));
    TsuiNumberEdit* edit = Edit(c.edit);
    ASSERT_NE(edit, nullptr);
    // Setting 1.0 first means each row starts from an in-range value, so the shown text comes from
    // the clamp on `value` and not from the row before.
    edit->SetValue(1.0);
    edit->SetValue(c.value);
    EXPECT_EQ(edit->Text(), QString::fromLatin1(c.shown));
  }
  // The last values set are NetID 255 and CustID_H 65535, which splits into 255 and 255.
  const ModuleSettings filled = Fill();
  EXPECT_EQ(filled.NetID, 255);
  EXPECT_EQ(filled.CustID_H, 255);
  EXPECT_EQ(filled.CustID_L, 255);
}

struct TypingCase {
  const char* edit;
  std::string keys;
  std::vector<const char*> shown;  // after each key
};

TEST_F(SettingsPanelTest, TypedValuesAreClampedAtTheKeyThatLeavesTheRange) {
  // The text is checked after each key. Typed text stays as typed ("990", not "990.00") until a
  // key leaves the range; then the frequency shows 433.00 and the node ID 65535. Partial entries
  // such as "1" or "12" are not replaced.
  const TypingCase cases[] = {
      {"suiNumberEdit_RfFrequency", "120", {"1", "12", "433.00"}},
      {"suiNumberEdit_RfFrequency", "995", {"9", "99", "433.00"}},
      {"suiNumberEdit_RfFrequency", "99", {"9", "99"}},
      {"suiNumberEdit_RfFrequency", "990", {"9", "99", "990"}},
      {"suiNumberEdit_RfFrequency", "140", {"1", "14", "140"}},
      {"suiNumberEdit_RfFrequency", "139", {"1", "13", "433.00"}},
      {"suiNumberEdit_RfFrequency", "990.01", {"9", "99", "990", "990.", "990.0", "433.00"}},
      {"suiNumberEdit_RfFrequency", "868.5", {"8", "86", "868", "868.", "868.5"}},
      {"suiNumberEdit_CustID_H", "70000", {"7", "70", "700", "7000", "65535"}},
      {"suiNumberEdit_CustID_H", "65535", {"6", "65", "655", "6553", "65535"}},
      {"suiNumberEdit_NetID", "300", {"3", "30", "255"}},
      {"suiNumberEdit_NetID", "255", {"2", "25", "255"}},
  };
  ASSERT_TRUE(test_support::ShowActive(m_form));
  for (const TypingCase& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " typing " + c.keys);
    TsuiNumberEdit* edit = Edit(c.edit);
    ASSERT_NE(edit, nullptr);
    EnterAndEmpty(edit);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      QTest::keyClick(edit, c.keys[i]);
      EXPECT_EQ(edit->Text(), QString::fromLatin1(c.shown[i])) << "after key " << i;
    }
  }
  // Clamping while typing must not raise any report.
  EXPECT_TRUE(m_reports.empty());
}

// An emptied edit keeps its old value until the focus leaves it. Then its text becomes zero in its
// own format, with two decimals for the frequency.
TEST_F(SettingsPanelTest, AnEmptiedEditKeepsItsValueUntilItLosesTheFocusThenShowsZero) {
  const EditCase cases[] = {
      {"suiNumberEdit_RfFrequency", 434.0, "0.00"},
      {"suiNumberEdit_CustID_H", 300.0, "0"},
      {"suiNumberEdit_NetID", 42.0, "0"},
  };
  ASSERT_TRUE(test_support::ShowActive(m_form));
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.edit);
    TsuiNumberEdit* edit = Edit(c.edit);
    ASSERT_NE(edit, nullptr);
    edit->SetValue(c.value);
    EnterAndEmpty(edit);
    EXPECT_EQ(edit->Value(), c.value);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->Text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(edit->Value(), 0.0);  // which no clamp changes
  }
  // Zero passes every clamp, so the record must carry 0 in all four fields.
  const ModuleSettings filled = Fill();
  EXPECT_EQ(filled.RfFrequency, 0.0);
  EXPECT_EQ(filled.CustID_H, 0);
  EXPECT_EQ(filled.CustID_L, 0);
  EXPECT_EQ(filled.NetID, 0);
}

// A lone "." is not a number. The edit puts back the value it held, 434.00 in this form, and
// exactly one report with this message reaches the handler.
TEST_F(SettingsPanelTest, ALoneDecimalSeparatorIsPutBackAndReported) {
  ASSERT_TRUE(test_support::ShowActive(m_form));
  TsuiNumberEdit* edit = m_form.suiNumberEdit_RfFrequency;
  EnterAndEmpty(edit);
  QTest::keyClick(edit, '.');
  EXPECT_EQ(edit->Text(), QStringLiteral("434.00"));
  EXPECT_EQ(edit->Value(), 434.0);
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_EQ(m_reports[0], QStringLiteral("'.' is not a valid floating point value"));
}

TEST_F(SettingsPanelTest, EnteringTheFrequencySelectsItsDecimals) {
  ASSERT_TRUE(test_support::ShowActive(m_form));
  // Tabbing from PcParity must land on the frequency edit. Entering it this way selects just its
  // decimals, so typing 5 and 5 replaces "00" and gives 434.55.
  m_form.suiComboBox_PcParity->setFocus(Qt::TabFocusReason);
  QTest::keyClick(m_form.suiComboBox_PcParity, Qt::Key_Tab);
  ASSERT_TRUE(m_form.suiNumberEdit_RfFrequency->hasFocus());
  EXPECT_EQ(m_form.suiNumberEdit_RfFrequency->selectedText(), QStringLiteral("00"));
  QTest::keyClick(m_form.suiNumberEdit_RfFrequency, '5');
  QTest::keyClick(m_form.suiNumberEdit_RfFrequency, '5');
  EXPECT_EQ(m_form.suiNumberEdit_RfFrequency->Value(), 434.55);
}

TEST_F(SettingsPanelTest, TheParameterControlsStayEnabled) {
  for (const char* name :
       {"suiNumberEdit_RfFrequency", "suiNumberEdit_CustID_H", "suiNumberEdit_NetID"}) {
    EXPECT_TRUE(Edit(name)->isEnabled()) << name;
  }
  // Every list on the form is checked, not only the ones the other tests name.
  for (TsuiComboBox* list : m_form.findChildren<TsuiComboBox*>()) {
    EXPECT_TRUE(list->isEnabled()) << list->objectName().toStdString();
  }
}

}  // namespace
