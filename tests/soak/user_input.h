#pragma once
// Entering a parameter record into the main window the way a user does: the
// numbers typed into their edits, the list items chosen with the keyboard.

#include <QString>

#include "app/MainUnit.h"
#include "frames/ModuleSettings.h"

namespace soak_test {

// Clicks into the edit, selects its whole text and types `text` over it.
void TypeNumber(TsuiNumberEdit* edit, const QString& text);

// Chooses item `index` of the list with Home/End and the arrow keys.
void ChooseItem(TsuiComboBox* list, int index);

// Enters every parameter of `record` (codes that the lists hold; the
// frequency with at most two decimals).
void EnterRecord(TMainForm& form, const ModuleSettings& record);

}  // namespace soak_test
