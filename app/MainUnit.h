#pragma once
// The main window. Its controls come from the form resource MainUnit.ui and
// are reachable under their resource names (suiComboBox_RfFactor,
// btn_WriteAll, ...); their handlers are bound by name in that resource.
// It owns the one VeskSerial for its whole life, lists the ports, opens and
// closes the chosen one, sends the requests, watches for their replies with
// tmr1 and shows every result in the status bar.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <span>
#include <string>

#include "frames/ModuleSettings.h"
#include "frames/code_tables.h"
#include "platform/error.h"
#include "platform/port_watch.h"
#include "protocol/VeskSerial.h"
#include "ui/TForm.h"
#include "ui_MainUnit.h"

// The protocol object as the window owns it. Nothing derives from it, so it
// is always deleted as what it is (VeskSerial's destructor is not virtual).
class OwnedVeskSerial final : public VeskSerial {};

class TMainForm : public TForm, public Ui::TMainForm {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* owner = nullptr);
  // All clean-up is FormDestroy's, which runs first.
  ~TMainForm() override;

  // Takes the serial notification (the registered id, never 0) and passes
  // every other message to the inherited Dispatch.
  void Dispatch(TMessage* message) override;

  // A parameter list and the table of the field it sets: the list's items
  // are the table's list texts, in order.
  struct CodeList {
    TsuiComboBox* Ui::TMainForm::*list;
    const frames::CodeTable* table;
    bool blankForUnknownCode;  // else a code the list lacks leaves it as it was
  };
  static std::span<const CodeList> CodeLists();

 public slots:
  // The window's commands: first show, destruction, the port, the requests,
  // the clock and reply watch, the logo.
  void FormShow();
  void FormDestroy();
  void suiButton_OpenPortClick();
  void btn_ReadAllClick();
  void btn_WriteAllClick();
  void tmr1Timer();
  void img2Click();

  // Clamps that keep the number edits in range while typing and whenever a
  // value is set; each works on its own edit.
  void suiNumberEdit_RfFrequencyChange();
  void suiNumberEdit_CustID_HChange();
  void suiNumberEdit_NetIDChange();

 protected:
  void showEvent(QShowEvent* event) override;
  // Gives the port-state panel its own tooltip: why the port is not open.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tests reach the private members through these.
  friend struct MainWindowTestAccess;

  // Sets the text of status panel `panel` (0 port state, 1 last result,
  // 2 clock); any other panel changes nothing.
  void ShowStatus(const QString& text, int panel);
  // The port state in panel 0, the button's caption, and which controls work:
  // the line settings while closed, the requests while open.
  void ShowPortState(bool open);
  // The serial notification: wParam 0 a good frame, 1 a bad checksum.
  void OnSerialRecv(TMessage& message);
  // The panel-0 tooltip: the port's last error, nothing when there is none.
  void ShowPortError(const QString& error);
  // Once the open port's line has hung up: that its device is gone and what
  // to do ("COM5 (/dev/ttyUSB4): the device is gone ..."); else "".
  QString DeviceGoneText() const;
  // Why the request just made could not be sent: DeviceGoneText when the
  // line hung up, else the port's last error ("" when it was sent).
  QString SendFailureText() const;
  // Why opening COM<port> failed; for a port refused by its permissions,
  // also its group, whether the user is in it, and the fix.
  std::string OpenFailureText(std::uint32_t port) const;
  // The closed port list shows where the chosen port leads, as its items do.
  void ShowChosenPortDevice();

  // The port list beyond the start-up probe. Ports that could not be opened
  // (busy, no permission) are named with the cause and the fix in the
  // port-state tooltip; ports that come later are added, ports whose device
  // went are removed unless open. Ports already listed are never opened.
  // What the probe of port n found, listed or kept for the tooltip.
  void TakeProbedPort(std::uint32_t n, const platform::Error& probe);
  // Adds COM<n> at its place in number order.
  void ListPort(std::uint32_t n);
  // Removes the listed ports whose name leads nowhere now, except the open one.
  void DropVanishedPorts();
  // On the port watch's word: drops vanished ports and probes unlisted ones.
  void RefreshPortList();
  // Starts the port watch; without one the list stays as the probe made it.
  void WatchPorts();
  // Panel 0's tooltip from its parts: the last error, why ports are missing,
  // the ignored port directory.
  void ComposePortTooltip();
  // The user guide that came with the program, else the maker's address.
  void OpenUserGuide();

  // Overwrites the whole record with the values of the parameter controls.
  void FillSettings(ModuleSettings& settings) const;
  // Loads a received record into the parameter controls; codes a list does
  // not hold leave that list as it was (the sleep and breath lists go blank).
  void ShowSettings(const ModuleSettings& settings);

  std::unique_ptr<OwnedVeskSerial> FSerial;  // null only once FormDestroy has run
  std::uint32_t FRecvMessage = 0;            // the notification's id; 0 if unregistered
  std::int32_t FReplyWait = -1;              // -1 idle; else ticks since the last request
  bool FShown = false;                       // FormShow has run
  QString FPortError;                        // shown as panel 0's tooltip
  QString FPortProblem;                      // the port's last error; "" when none
  QString FPortDirectoryProblem;             // why the port directory was ignored; "" when it was not
  QStringList FPortsLeftOut;                 // ports the last probe could not open: why and the fix
  std::vector<std::uint32_t> FPortsHeld;     // of those, the ones another program held
  platform::PortWatchHandle FPortWatch;      // null when ports are not watched
  std::atomic<bool> FPortsChanged{false};    // a refresh is on its way to the window thread
};

// The one main window; set by the application object when it creates it.
extern TMainForm* MainForm;
