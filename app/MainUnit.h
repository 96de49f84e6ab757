#pragma once
// The main window. Its controls come from the form resource MainUnit.ui and
// are reachable under their resource names (suiComboBox_RfFactor,
// btn_WriteAll, ...); their handlers are bound by name in that resource.

#include <QWidget>

#include "protocol/ModuleSettings.h"
#include "ui_MainUnit.h"

class TMainForm : public QWidget, public Ui::TMainForm {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* owner = nullptr);
  ~TMainForm() override;

 public slots:
  // The window's commands (port, requests, clock and reply watch, logo).
  // TODO(main window): filled in with the port handling.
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

 private:
  friend struct TMainFormProbe;  // tests reach the private members through it

  // Overwrites the whole record with the values of the parameter controls.
  void FillSettings(ModuleSettings& settings) const;
  // Loads a received record into the parameter controls; codes a list does
  // not hold leave that list as it was (the sleep and breath lists go blank).
  void ShowSettings(const ModuleSettings& settings);
};
