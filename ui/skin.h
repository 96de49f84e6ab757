#pragma once
// The look shared by our widgets: the skin's colours, and the fonts the design
// names, resolved to free fonts that a Debian machine can install.

#include <QColor>
#include <QFont>
#include <QString>

namespace skin {

// The skin's colours; every widget and the artwork paint with these names.
// The form resource sets the same values on its controls.

// The surface of the form, group boxes, status bar, list buttons, and the
// background of the window's pictures.
inline QColor Surface() { return {251, 251, 251}; }
// The lists.
inline QColor Lime() { return {0x00, 0xFF, 0x00}; }
// The frequency edit.
inline QColor MoneyGreen() { return {0xC0, 0xDC, 0xC0}; }
// The node and net id edits.
inline QColor GradientActiveCaption() { return {0xB9, 0xD1, 0xEA}; }
// A selected list item, behind white text.
inline QColor Navy() { return {0x00, 0x00, 0x80}; }
// Disabled captions and arrows.
inline QColor Gray() { return {128, 128, 128}; }
// The light grey a disabled list's colour is mixed with.
inline QColor Silver() { return {192, 192, 192}; }
// The dark side of a sunken edge, and disabled button text.
inline QColor ButtonShadow() { return {160, 160, 160}; }
// Disabled list text and the focus rectangle's dots.
inline QColor DarkGray() { return {64, 64, 64}; }

// Registers the font files that fontconfig does not know about (Debian's
// fonts-wine puts its Tahoma outside fontconfig's paths). Safe to call more
// than once; needs a QGuiApplication.
void LoadFonts();

// A font for the design family `name` at `pixelHeight` pixels, with the
// family chosen explicitly and a list of fallbacks, so the look does not
// depend on what fontconfig would pick as "sans".
QFont DesignFont(const QString& name, int pixelHeight, bool bold = false);

}  // namespace skin
