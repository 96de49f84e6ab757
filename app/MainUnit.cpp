#include "app/MainUnit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <cstring>

#include "app/NumberConversion.h"
#include "protocol/codes.h"

namespace {

// Codes computed from item indexes keep the low 8 bits of the result, so a
// list with nothing selected (-1) yields 255.
std::uint8_t CodeFromIndex(int index, int offset) { return LowByte(std::int64_t{index} + offset); }

constexpr int kBaud115200Index = 7;  // the last item; code 0

// Frequencies the module cannot use: the edit falls back to a default just
// below the resource's 434 MHz.
constexpr double kFrequencyMax = 990.0;
constexpr double kFrequencyGapLow = 100.0;
constexpr double kFrequencyGapHigh = 140.0;
constexpr double kFrequencyFallback = 433.0;
constexpr double kNodeIdMax = 65535.0;
constexpr double kNetIdMax = 255.0;

}  // namespace

TMainForm::TMainForm(QWidget* owner) : QWidget(owner) {
  Q_INIT_RESOURCE(vesk7t);
  setupUi(this);
  // A fixed dialog whose title bar and border are drawn by suiForm1.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->virtualGeometry().center() - rect().center());
  }
}

TMainForm::~TMainForm() {
  // Runs first in the destruction, while every control still exists.
  FormDestroy();
}

void TMainForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown by the program, not restored from the task bar.
  if (!event->spontaneous()) FormShow();
}

void TMainForm::FormShow() {}
void TMainForm::FormDestroy() {}
void TMainForm::suiButton_OpenPortClick() {}
void TMainForm::btn_ReadAllClick() {}
void TMainForm::btn_WriteAllClick() {}
void TMainForm::tmr1Timer() {}
void TMainForm::img2Click() {}

void TMainForm::suiNumberEdit_RfFrequencyChange() {
  const double v = suiNumberEdit_RfFrequency->Value();
  if (v > kFrequencyMax || (v >= kFrequencyGapLow && v < kFrequencyGapHigh)) {
    suiNumberEdit_RfFrequency->SetValue(kFrequencyFallback);
  }
}

void TMainForm::suiNumberEdit_CustID_HChange() {
  if (suiNumberEdit_CustID_H->Value() > kNodeIdMax) suiNumberEdit_CustID_H->SetValue(kNodeIdMax);
}

void TMainForm::suiNumberEdit_NetIDChange() {
  if (suiNumberEdit_NetID->Value() > kNetIdMax) suiNumberEdit_NetID->SetValue(kNetIdMax);
}

void TMainForm::FillSettings(ModuleSettings& settings) const {
  std::memset(&settings, 0, sizeof settings);
  settings.RfFrequency = suiNumberEdit_RfFrequency->Value();
  settings.RfFactor = CodeFromIndex(suiComboBox_RfFactor->ItemIndex(), codes::kSpreadingFactor7);
  settings.RfMode = CodeFromIndex(suiComboBox1->ItemIndex(), codes::kModeStandard);
  settings.RfBw = CodeFromIndex(suiComboBox_RFBW->ItemIndex(), codes::kBandwidth62_5kHz);
  const std::int64_t nodeId = TruncateTowardZero(suiNumberEdit_CustID_H->Value());
  settings.CustID_H = SecondByte(nodeId);
  settings.CustID_L = LowByte(nodeId);
  settings.NetID = LowByte(TruncateTowardZero(suiNumberEdit_NetID->Value()));
  settings.Power = CodeFromIndex(suiComboBox_Power->ItemIndex(), codes::kPowerLowest);
  const int baudIndex = suiComboBox_McuBaudRate->ItemIndex();
  settings.McuBaudRate = baudIndex == kBaud115200Index
                             ? codes::kBaud115200
                             : CodeFromIndex(baudIndex, codes::kBaud1200);
  settings.McuParity = CodeFromIndex(suiComboBox_McuParity->ItemIndex(), codes::kParityNone);
  settings.SleepTime = CodeFromIndex(suiComboBox2->ItemIndex(), codes::kSleep2s);
  settings.BreathTime = CodeFromIndex(suiComboBox3->ItemIndex(), codes::kBreath2ms);
}

void TMainForm::ShowSettings(const ModuleSettings& settings) {
  // Setting the value raises the edit's change event, so the frequency clamp
  // applies to a received value as to a typed one.
  suiNumberEdit_RfFrequency->SetValue(settings.RfFrequency);
  const int factor = settings.RfFactor;
  if (factor >= codes::kSpreadingFactor7 && factor <= codes::kSpreadingFactor12) {
    suiComboBox_RfFactor->SetItemIndex(factor - codes::kSpreadingFactor7);
  }
  if (settings.RfMode <= codes::kModeNode) suiComboBox1->SetItemIndex(settings.RfMode);
  const int bandwidth = settings.RfBw;
  if (bandwidth >= codes::kBandwidth62_5kHz && bandwidth <= codes::kBandwidth500kHz) {
    suiComboBox_RFBW->SetItemIndex(bandwidth - codes::kBandwidth62_5kHz);
  }
  suiNumberEdit_CustID_H->SetValue(settings.CustID_H * 256 + settings.CustID_L);
  suiNumberEdit_NetID->SetValue(settings.NetID);
  const int power = settings.Power;
  if (power >= codes::kPowerLowest && power <= codes::kPowerHighest) {
    suiComboBox_Power->SetItemIndex(power - codes::kPowerLowest);
  }
  const int baud = settings.McuBaudRate;
  if (baud <= codes::kBaud57600) {
    suiComboBox_McuBaudRate->SetItemIndex(baud == codes::kBaud115200 ? kBaud115200Index
                                                                      : baud - codes::kBaud1200);
  }
  if (settings.McuParity <= codes::kParityEven) suiComboBox_McuParity->SetItemIndex(settings.McuParity);
  // These two lists are left blank by a code they do not hold; a following
  // "Write All" then sends 255 for them.
  suiComboBox2->SetItemIndex(settings.SleepTime <= codes::kSleep10s ? settings.SleepTime : -1);
  suiComboBox3->SetItemIndex(settings.BreathTime <= codes::kBreath64ms ? settings.BreathTime : -1);
}
