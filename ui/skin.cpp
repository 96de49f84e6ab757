#include "ui/skin.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <string>

#include "platform/desktop_files.h"

namespace skin {
namespace {

// Free stand-ins for the design's fonts, closest first. "MS Sans Serif" is a
// bitmap font: its look at 11 px is best approached by an Arial-metric font.
// Tahoma has a metric-compatible outline version in fonts-wine; DejaVu Sans
// Condensed is its closest relative among the common packages.
QStringList Substitutes(const QString& name) {
  if (name.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0) {
    return {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial"),
            QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
  }
  if (name.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0) {
    return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
            QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
  }
  return {name, QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")};
}

}  // namespace

void LoadFonts() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  for (const std::string& file : platform::SkinFontFiles()) {
    const QString path = QString::fromStdString(file);
    if (QFileInfo::exists(path)) QFontDatabase::addApplicationFont(path);
  }
}

QFont DesignFont(const QString& name, int pixelHeight, bool bold) {
  LoadFonts();
  QFont font;
  font.setFamilies(Substitutes(name));
  font.setPixelSize(pixelHeight > 0 ? pixelHeight : 11);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  // Tahoma carries hand-tuned bitmaps for small sizes; antialiased outlines
  // at 11 px lose its bold weight, so it is drawn as designed.
  if (QFontInfo(font).family().compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0) {
    font.setStyleStrategy(QFont::NoAntialias);
  }
  return font;
}

}  // namespace skin
