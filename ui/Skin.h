#pragma once
// The look shared by our widgets: the surface colour of the skin, the named
// colours the form resource uses, and the fonts the design names, resolved to
// free fonts that a Debian machine can install.

#include <QColor>
#include <QFont>
#include <QString>

namespace skin {

// RGB(251, 251, 251): the surface of the form, group boxes, status bar,
// list buttons.
inline QColor Surface() { return {251, 251, 251}; }
inline QColor Lime() { return {0x00, 0xFF, 0x00}; }
inline QColor MoneyGreen() { return {0xC0, 0xDC, 0xC0}; }
inline QColor GradientActiveCaption() { return {0xB9, 0xD1, 0xEA}; }

// Registers the font files that fontconfig does not know about (Debian's
// fonts-wine puts its Tahoma outside fontconfig's paths). Safe to call more
// than once; needs a QGuiApplication.
void LoadFonts();

// A font for the design family `name` at `pixelHeight` pixels, with the
// family chosen explicitly and a list of fallbacks, so the look does not
// depend on what fontconfig would pick as "sans".
QFont DesignFont(const QString& name, int pixelHeight, bool bold = false);

}  // namespace skin
