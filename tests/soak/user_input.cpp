/*
 * Turns a parameter record into the keystrokes and clicks a user would make. Numbers are typed
 * over an edit's whole text, and list items are reached from whichever end of the list is nearer.
 * Codes become item positions by subtracting each list's first code, except on the baud list,
 * whose 115200 code sits last.
 */
#include "tests/soak/user_input.h"

#include <QTest>
#include <cmath>

#include "frames/codes.h"
#include "frames/fields.h"

namespace soak_test {

namespace {

// The module's baud-rate list runs 1200 ... 57600, 115200: codes 1 to 7, then 0.
constexpr int kBaud115200Item = 7;

int BaudItem(std::uint8_t code) {
  // The 1200 code goes to item 0 and each later code one item further on; the 115200 code falls
  // outside that run and is sent to the last item.
  return code == frames::kBaud115200 ? kBaud115200Item : code - frames::kBaud1200;
}

// "433.92", "5.07", "140.00": the frequency as a user types it.
QString FrequencyText(double mhz) {
  // Rounding to whole hundredths first keeps binary error out of the digits. For 433.92, the
  // product may come out just under 43392, and it still gives "433" and "92"; 5.07 gives 507, and
  // the zero padding makes it "5.07".
  const long long hundredths = std::llround(mhz * 100.0);
  return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

void TypeNumber(TsuiNumberEdit* edit, const QString& text) {
  QTest::mouseClick(edit, Qt::LeftButton);
  // Ctrl+A selects the existing text so the typed characters replace it.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
}

void ChooseItem(TsuiComboBox* list, int index) {
  const int last = list->count() - 1;
  // With 8 items (last 7), index 5 is past the middle, so the list goes to End and then takes two
  // Up presses.
  if (index <= last / 2) {
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
  } else {
    QTest::keyClick(list, Qt::Key_End);
    for (int i = last; i > index; --i) QTest::keyClick(list, Qt::Key_Up);
  }
}

void EnterRecord(TMainForm& form, const ModuleSettings& record) {
  TypeNumber(form.suiNumberEdit_RfFrequency, FrequencyText(record.RfFrequency));
  ChooseItem(form.suiComboBox_RfFactor, record.RfFactor - frames::kSpreadingFactor7);
  ChooseItem(form.suiComboBox1, record.RfMode - frames::kModeStandard);
  ChooseItem(form.suiComboBox_RFBW, record.RfBw - frames::kBandwidth62_5kHz);
  TypeNumber(form.suiNumberEdit_CustID_H, QString::number(frames::NodeIdOf(record)));
  TypeNumber(form.suiNumberEdit_NetID, QString::number(record.NetID));
  ChooseItem(form.suiComboBox2, record.SleepTime - frames::kSleep2s);
  ChooseItem(form.suiComboBox_Power, record.Power - frames::kPowerLowest);
  ChooseItem(form.suiComboBox3, record.BreathTime - frames::kBreath2ms);
  ChooseItem(form.suiComboBox_McuBaudRate, BaudItem(record.McuBaudRate));
  ChooseItem(form.suiComboBox_McuParity, record.McuParity - frames::kParityNone);
}

}  // namespace soak_test
