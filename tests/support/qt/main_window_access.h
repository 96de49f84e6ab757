#pragma once
// Reaches the window's private members, for the tests of the window on
// every system.

#include <QString>

#include <cstdint>

#include "app/MainUnit.h"
#include "frames/ModuleSettings.h"

// Reaches the window's private members.
struct MainWindowTestAccess {
  static std::int32_t ReplyWait(const TMainForm& form) { return form.FReplyWait; }
  static std::uint32_t RecvMessage(const TMainForm& form) { return form.FRecvMessage; }
  static void SetRecvMessage(TMainForm& form, std::uint32_t id) { form.FRecvMessage = id; }
  static bool HasSerial(const TMainForm& form) { return form.FSerial != nullptr; }
  static QString PortError(const TMainForm& form) { return form.FPortError; }
  static void ShowStatus(TMainForm& form, const QString& text, int panel) {
    form.ShowStatus(text, panel);
  }
  static ModuleSettings FillSettings(const TMainForm& form) {
    ModuleSettings settings;
    form.FillSettings(settings);
    return settings;
  }
  static void ShowSettings(TMainForm& form, const ModuleSettings& settings) {
    form.ShowSettings(settings);
  }
};
