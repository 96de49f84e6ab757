#include "app/MainUnit.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTime>
#include <QDir>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "app/number_conversion.h"
#include "app/port_text.h"
#include "app/user_guide.h"
#include "frames/code_tables.h"
#include "frames/fields.h"
#include "frames/value_limits.h"
#include "platform/device_access.h"
#include "platform/port_list.h"
#include "platform/port_names.h"
#include "messages/window_messages.h"
#include "protocol/frame_verdict.h"
#include "serial/CXSerial.h"

TMainForm* MainForm = nullptr;

namespace {

constexpr char kNotifyMessageName[] = "Vesk7QSerial_MSG_RECV_1";
// Where a click on the logo leads when no user guide is found: the maker's web site.
constexpr char kMakerAddress[] = "https://www.example.com/";

constexpr std::uint32_t kFirstPort = 1;
constexpr std::uint32_t kLastPort = 255;

// The status panels.
constexpr int kPanelPort = 0;
constexpr int kPanelResult = 1;
constexpr int kPanelClock = 2;
constexpr int kPanelCount = 3;

// The reply watch: idle, or the ticks since the last request; the tick that
// reaches kReplyTicks reports the missing reply.
constexpr std::int32_t kWatchIdle = -1;
constexpr std::int32_t kReplyTicks = 3;

const QString kTextClosed = QStringLiteral("Closed");
const QString kTextOpened = QStringLiteral("Opened");
const QString kTextBlank = QStringLiteral(" ");
const QString kTextWaiting = QStringLiteral("......");
const QString kTextFail = QStringLiteral("Fail!");
const QString kTextSuccessful = QStringLiteral("Successful");
const QString kTextTimeOut = QStringLiteral("Error:TimeOut!");
const QString kTextCheckSum = QStringLiteral("Error:CheckSum!");
const QString kCaptionOpen = QStringLiteral("Open");
const QString kCaptionClose = QStringLiteral("Close");
// After the device's name in the tooltip of an open port whose line hung up.
const QString kDeviceGone =
    QStringLiteral(": the device is gone (it hung up). Close the port and open it again.");
// The port-state tooltip while the port list is empty.
const QString kNoPorts = QStringLiteral(
    "No serial port was found (COM1 to COM255). Connect the module's serial adapter: "
    "its port appears in the list by itself.");
// Above the ports the probe could not open.
const QString kLeftOut = QStringLiteral("Left out of the port list:");
// After the system's words for a port another program holds.
const QString kBusyFix =
    QStringLiteral(". Another program holds it: close that program, and the port joins the list.");
// Before the guide's path (or the maker's address) when no browser took it.
const QString kNoBrowser = QStringLiteral("No browser could be started to show the user guide: ");
// The logo's tooltip, as what a click on it opens.
const QString kLogoOpensGuide = QStringLiteral("Opens the user guide (F1)");
const QString kLogoOpensMakersSite = QStringLiteral("Opens the maker's web site (F1)");

// The parameter lists, one for each coded field of the record in its order.
// The sleep and breath lists go blank for a code they lack, so a following
// "Write All" sends 255.
constexpr TMainForm::CodeList kCodeLists[] = {
    {&Ui::TMainForm::suiComboBox_McuBaudRate, &frames::kMcuBaudRate, false},
    {&Ui::TMainForm::suiComboBox_McuParity, &frames::kMcuParity, false},
    {&Ui::TMainForm::suiComboBox_RfFactor, &frames::kRfFactor, false},
    {&Ui::TMainForm::suiComboBox1, &frames::kRfMode, false},
    {&Ui::TMainForm::suiComboBox_RFBW, &frames::kRfBw, false},
    {&Ui::TMainForm::suiComboBox_Power, &frames::kPower, false},
    {&Ui::TMainForm::suiComboBox2, &frames::kSleepTime, true},
    {&Ui::TMainForm::suiComboBox3, &frames::kBreathTime, true},
};
static_assert(std::ranges::equal(kCodeLists, frames::kTables, {}, &TMainForm::CodeList::table),
              "the window has one list for each coded field of the record, in its order");

constexpr double kNodeIdMax = frames::kNodeIdMax;
constexpr double kNetIdMax = frames::kNetIdMax;

// The time of day as the clock panel shows it: hours (00 to 23) and minutes,
// whatever the locale, so the panel reads the same on every system (Windows'
// en-US locale would make it "7:31 AM").
QString ClockText() { return QTime::currentTime().toString(QStringLiteral("HH:mm")); }

// A number read from a list's text, as the port layer takes it; a value out
// of its range (never one of the lists' items) becomes 0, which no port and
// no line speed accepts.
std::uint32_t AsPortNumber(long n) {
  return n >= 0 && static_cast<unsigned long>(n) <= std::numeric_limits<std::uint32_t>::max()
             ? static_cast<std::uint32_t>(n)
             : 0;
}
std::int32_t AsBaudRate(long n) {
  return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()
             ? static_cast<std::int32_t>(n)
             : 0;
}

}  // namespace

TMainForm::TMainForm(QWidget* owner) : TForm(owner) {
  Q_INIT_RESOURCE(vesk7t);
  setupUi(this);
  // The resource names one size; a desktop asks for others (task bar, switcher).
  QIcon icon = windowIcon();
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/vesk7t/icon%1.png").arg(size), QSize(size, size));
  }
  setWindowIcon(icon);
  // A fixed dialog whose title bar and border are drawn by suiForm1.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->virtualGeometry().center() - rect().center());
  }
  suiStatusBar1->installEventFilter(this);
  // F1 asks for help, as everywhere else: the logo's user guide.
  auto* help = new QShortcut(QKeySequence::HelpContents, this);
  connect(help, &QShortcut::activated, this, [this] { OpenUserGuide(); });
  img2->setToolTip(FindUserGuide(ThisProgramsGuidePlaces()).isEmpty() ? kLogoOpensMakersSite
                                                                      : kLogoOpensGuide);
  connect(suiComboBox_PcPort, &QComboBox::currentIndexChanged, this, [this] { ShowChosenPortDevice(); });

  FRecvMessage = messages::RegisterWindowMessageA(kNotifyMessageName);
  FSerial = std::make_unique<OwnedVeskSerial>();
  // The protocol knows where to post before any port can be opened; reading
  // Handle() registers the window now.
  FSerial->SetNotify(Handle(), FRecvMessage);
  FReplyWait = kWatchIdle;
}

TMainForm::~TMainForm() {
  // Runs first in the destruction, while every control still exists.
  FormDestroy();
}

void TMainForm::showEvent(QShowEvent* event) {
  TForm::showEvent(event);
  // Once, when the window is first shown; not again when it is shown anew or
  // comes back from the task bar.
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == suiStatusBar1 && event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QRect panel = suiStatusBar1->PanelRect(kPanelPort);
    if (!FPortError.isEmpty() && panel.contains(help->pos())) {
      QToolTip::showText(help->globalPos(), FPortError, suiStatusBar1, panel);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return TForm::eventFilter(watched, event);
}

void TMainForm::FormShow() {
  FPortDirectoryProblem = QString::fromStdString(platform::PortDirectoryProblem());
  FPortProblem.clear();
  FPortsLeftOut.clear();
  // PortExists's probe, with what stopped it for the ports it leaves out.
  for (std::uint32_t n = kFirstPort; n <= kLastPort; ++n) TakeProbedPort(n, ProbePort(n));
  if (suiComboBox_PcPort->count() > 0) suiComboBox_PcPort->SetItemIndex(0);
  ShowChosenPortDevice();
  ComposePortTooltip();
  ShowPortState(false);
  ShowStatus(ClockText(), kPanelClock);
  tmr1->SetEnabled(true);
  WatchPorts();
}

void TMainForm::FormDestroy() {
  tmr1->SetEnabled(false);
  // No word from the watch's thread once this returns.
  FPortWatch.reset();
  // Closes the port; the receive thread has ended when this returns.
  FSerial.reset();
}

void TMainForm::suiButton_OpenPortClick() {
  if (!FSerial) return;
  if (FSerial->IsOpen() != 0) {
    // A port whose device went while it was open leaves the list once closed.
    const bool deviceGone = FSerial->HungUp();
    FSerial->Close();
    ShowPortError(QString());
    if (deviceGone) DropVanishedPorts();
  } else {
    const std::uint32_t port = AsPortNumber(PortNumberOf(suiComboBox_PcPort->Text()));
    const std::int32_t baud = AsBaudRate(LeadingNumber(suiComboBox_PcBaudRate->Text()));
    const std::int32_t parity = suiComboBox_PcParity->ItemIndex();
    FSerial->Config(port, baud, parity);
    ShowPortError(QString::fromStdString(OpenFailureText(port)));
  }

  // The window follows the port, whatever Config or Close said.
  const bool open = FSerial->IsOpen() != 0;
  ShowPortState(open);
  if (!open) ShowStatus(kTextBlank, kPanelResult);
}

void TMainForm::btn_ReadAllClick() {
  if (!FSerial || FSerial->IsOpen() == 0) {
    ShowStatus(kTextFail, kPanelResult);
    return;
  }
  FSerial->ReadAll();
  ShowPortError(SendFailureText());
  // Armed once the request is on its way; a reply is handled only after this
  // handler returns, so "......" always comes before its result.
  FReplyWait = 0;
  ShowStatus(kTextWaiting, kPanelResult);
}

void TMainForm::btn_WriteAllClick() {
  if (!FSerial || FSerial->IsOpen() == 0) {
    ShowStatus(kTextFail, kPanelResult);
    return;
  }
  ModuleSettings settings;
  FillSettings(settings);
  FSerial->WriteAll(&settings);
  ShowPortError(SendFailureText());
  FReplyWait = 0;
  ShowStatus(kTextWaiting, kPanelResult);
}

void TMainForm::tmr1Timer() {
  ShowStatus(ClockText(), kPanelClock);
  // A hang-up is told in the tooltip before any request fails on it.
  if (const QString gone = DeviceGoneText(); !gone.isEmpty()) ShowPortError(gone);
  // Nothing tells when another program lets a port go: held ports are
  // looked at again each tick, and the first one free brings a refresh.
  for (const std::uint32_t n : FPortsHeld) {
    if (ProbePort(n).ok()) {
      RefreshPortList();
      break;
    }
  }
  if (FReplyWait < 0) return;
  ++FReplyWait;
  if (FReplyWait >= kReplyTicks) {
    FReplyWait = kWatchIdle;
    ShowStatus(kTextTimeOut, kPanelResult);
  }
}

void TMainForm::img2Click() { OpenUserGuide(); }

void TMainForm::OpenUserGuide() {
  const QString guide = FindUserGuide(ThisProgramsGuidePlaces());
  const QUrl url = guide.isEmpty() ? QUrl(QString::fromLatin1(kMakerAddress)) : QUrl::fromLocalFile(guide);
  if (QDesktopServices::openUrl(url)) return;
  // Else the key or the click would seem to do nothing: the port-state
  // tooltip says where the guide is, to open it by hand.
  ShowPortError(kNoBrowser + (guide.isEmpty() ? url.toString() : QDir::toNativeSeparators(guide)));
}

void TMainForm::Dispatch(TMessage* message) {
  // A failed registration leaves FRecvMessage 0; id 0 is never the notification.
  if (message != nullptr && message->Msg != 0 && message->Msg == FRecvMessage) {
    OnSerialRecv(*message);
    return;
  }
  TForm::Dispatch(message);
}

void TMainForm::OnSerialRecv(TMessage& message) {
  FReplyWait = kWatchIdle;
  if (!FSerial) return;  // FormDestroy has run
  const std::optional<protocol::FrameVerdict> verdict = protocol::VerdictOf(message.WParam);
  if (verdict == protocol::FrameVerdict::kGood) {
    ShowStatus(kTextSuccessful, kPanelResult);
    // A copy taken under the protocol's lock: a frame that completes
    // meanwhile cannot change it while the controls load.
    ShowSettings(FSerial->Settings());
  } else if (verdict == protocol::FrameVerdict::kBadChecksum) {
    ShowStatus(kTextCheckSum, kPanelResult);
  }
}

void TMainForm::ShowStatus(const QString& text, int panel) {
  if (panel < kPanelCount) suiStatusBar1->SetPanelText(panel, text);
}

void TMainForm::ShowPortState(bool open) {
  ShowStatus(open ? kTextOpened : kTextClosed, kPanelPort);
  suiComboBox_PcPort->setEnabled(!open);
  suiComboBox_PcBaudRate->setEnabled(!open);
  suiComboBox_PcParity->setEnabled(!open);
  btn_WriteAll->setEnabled(open);
  btn_ReadAll->setEnabled(open);
  suiButton_OpenPort->SetCaption(open ? kCaptionClose : kCaptionOpen);
}

void TMainForm::ShowPortError(const QString& error) {
  FPortProblem = error;
  ComposePortTooltip();
}

void TMainForm::ComposePortTooltip() {
  QStringList parts;
  if (!FPortProblem.isEmpty()) parts << FPortProblem;
  if (suiComboBox_PcPort->count() == 0) parts << kNoPorts;
  if (!FPortsLeftOut.isEmpty()) parts << kLeftOut << FPortsLeftOut;
  // An ignored port directory explains a pinned or emulated port that is missing.
  if (!FPortDirectoryProblem.isEmpty()) parts << FPortDirectoryProblem;
  FPortError = parts.join(QLatin1Char('\n'));
}

void TMainForm::TakeProbedPort(std::uint32_t n, const platform::Error& probe) {
  if (probe.ok()) {
    ListPort(n);
    return;
  }
  if (probe.code == platform::ErrorCode::kUnknownPort) return;
  const std::optional<std::string> device = platform::ResolvePortName(platform::PortName(n));
  if (!device) return;
  const std::optional<platform::PortStanding> standing = platform::StandingOf(probe, *device);
  if (!standing || standing->state == platform::PortState::kFree) return;
  QString why = QString::fromStdString(standing->reason);
  if (standing->state == platform::PortState::kBusy) {
    why += kBusyFix;
    FPortsHeld.push_back(n);
  }
  FPortsLeftOut << why;
}

void TMainForm::ListPort(std::uint32_t n) {
  int at = 0;
  while (at < suiComboBox_PcPort->count() &&
         PortNumberOf(suiComboBox_PcPort->itemText(at)) < static_cast<long>(n)) {
    ++at;
  }
  suiComboBox_PcPort->insertItem(at, QString::fromStdString(platform::ShortPortName(n)));
  suiComboBox_PcPort->setItemData(at, QString::fromStdString(platform::DescribePort(n)), Qt::ToolTipRole);
}

void TMainForm::DropVanishedPorts() {
  const bool open = FSerial && FSerial->IsOpen() != 0;
  bool chosenWent = false;
  for (int i = suiComboBox_PcPort->count() - 1; i >= 0; --i) {
    if (open && i == suiComboBox_PcPort->ItemIndex()) continue;
    if (platform::PortVanished(AsPortNumber(PortNumberOf(suiComboBox_PcPort->itemText(i))))) {
      chosenWent = chosenWent || i == suiComboBox_PcPort->ItemIndex();
      suiComboBox_PcPort->removeItem(i);
    }
  }
  // The list would choose a neighbour, another module's port; the user
  // chooses the next port, not the list.
  if (chosenWent) suiComboBox_PcPort->SetItemIndex(-1);
  ShowChosenPortDevice();
  ComposePortTooltip();
}

void TMainForm::RefreshPortList() {
  // Cleared before looking: a change made while we look brings another call.
  FPortsChanged = false;
  if (!FSerial) return;
  DropVanishedPorts();
  FPortsLeftOut.clear();
  FPortsHeld.clear();
  const bool wasEmpty = suiComboBox_PcPort->count() == 0;
  for (std::uint32_t n = kFirstPort; n <= kLastPort; ++n) {
    if (suiComboBox_PcPort->findText(QString::fromStdString(platform::ShortPortName(n))) < 0) {
      TakeProbedPort(n, ProbePort(n));
    }
  }
  if (wasEmpty && suiComboBox_PcPort->count() > 0) suiComboBox_PcPort->SetItemIndex(0);
  ShowChosenPortDevice();
  ComposePortTooltip();
}

void TMainForm::WatchPorts() {
  if (FPortWatch) return;
  // Called on the watch's thread: one refresh at a time is queued for the
  // window's thread, and none once the window has gone.
  platform::Result<platform::PortWatchHandle> watch = platform::WatchPorts([this] {
    if (FPortsChanged.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { RefreshPortList(); }, Qt::QueuedConnection);
  });
  if (watch.ok()) FPortWatch = std::move(watch.value);
}

QString TMainForm::DeviceGoneText() const {
  if (!FSerial || FSerial->IsOpen() == 0 || !FSerial->HungUp()) return QString();
  return QString::fromStdString(FSerial->DeviceLabel()) + kDeviceGone;
}

QString TMainForm::SendFailureText() const {
  const QString gone = DeviceGoneText();
  return gone.isEmpty() ? QString::fromStdString(FSerial->LastErrorText()) : gone;
}

std::string TMainForm::OpenFailureText(std::uint32_t port) const {
  std::string text = FSerial->LastErrorText();
  if (text.empty() || FSerial->IsOpen() != 0) return text;
  // With no port listed there was nothing to open; the tooltip says why.
  if (suiComboBox_PcPort->count() == 0) return {};
  // Refused for its permissions: which group owns it and how to join it.
  if (const std::optional<std::string> device = platform::ResolvePortName(platform::PortName(port))) {
    const std::string why = platform::ExplainAccessProblem(*device);
    if (!why.empty()) text += "\n" + why;
  }
  return text;
}

void TMainForm::ShowChosenPortDevice() {
  const int index = suiComboBox_PcPort->ItemIndex();
  suiComboBox_PcPort->setToolTip(suiComboBox_PcPort->itemData(index, Qt::ToolTipRole).toString());
}

void TMainForm::suiNumberEdit_RfFrequencyChange() {
  const double v = suiNumberEdit_RfFrequency->Value();
  if (!frames::FrequencyKept(v)) {
    // Frequencies the module cannot use: the edit falls back to a default.
    suiNumberEdit_RfFrequency->SetValue(frames::kFrequencyFallbackMhz);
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
  // The low 16 bits of the whole number, as the window's byte arithmetic keeps them.
  frames::SetNodeId(settings,
                    static_cast<std::uint16_t>(TruncateTowardZero(suiNumberEdit_CustID_H->Value())));
  settings.NetID = LowByte(TruncateTowardZero(suiNumberEdit_NetID->Value()));
  // A list with no item selected (-1) still yields a code (CodeAtListIndex).
  for (const CodeList& c : kCodeLists) {
    settings.*c.table->Member() = c.table->CodeAtListIndex((this->*c.list)->ItemIndex());
  }
}

void TMainForm::ShowSettings(const ModuleSettings& settings) {
  // Setting the value raises the edit's change event, so the frequency clamp
  // applies to a received value as to a typed one.
  suiNumberEdit_RfFrequency->SetValue(settings.RfFrequency);
  suiNumberEdit_CustID_H->SetValue(frames::NodeIdOf(settings));
  suiNumberEdit_NetID->SetValue(settings.NetID);
  for (const CodeList& c : kCodeLists) {
    const std::optional<int> index = c.table->ListIndexOf(settings.*c.table->Member());
    if (index || c.blankForUnknownCode) (this->*c.list)->SetItemIndex(index.value_or(-1));
  }
}

std::span<const TMainForm::CodeList> TMainForm::CodeLists() { return kCodeLists; }
