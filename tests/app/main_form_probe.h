#pragma once
// Lets the tests call the window's private members.

#include "app/MainUnit.h"
#include "frames/ModuleSettings.h"

struct TMainFormProbe {
  static ModuleSettings FillSettings(const TMainForm& form) {
    ModuleSettings settings;
    form.FillSettings(settings);
    return settings;
  }
  static void ShowSettings(TMainForm& form, const ModuleSettings& settings) {
    form.ShowSettings(settings);
  }
};
