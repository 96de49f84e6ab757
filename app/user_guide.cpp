#include "app/user_guide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/desktop_files.h"

UserGuidePlaces ThisProgramsGuidePlaces() {
  const auto here = [](const char* buildMachinePath) {
    return QString::fromStdString(platform::BuildMachinePath(buildMachinePath));
  };
  return {QCoreApplication::applicationDirPath(), QStringLiteral(VESK_INSTALLED_GUIDE),
          here(VESK_BUILD_DIR), here(VESK_SOURCE_GUIDE)};
}

QString FindUserGuide(const UserGuidePlaces& places) {
  if (places.programDir.isEmpty()) return {};
  const QFileInfo installed(QDir(places.programDir).filePath(places.installedGuide));
  if (installed.isFile()) return installed.canonicalFilePath();
  // Only a program inside its build tree uses the source tree's copy: an
  // installed one must not open whatever lies where it was once built.
  const QString program = QDir(places.programDir).canonicalPath();
  const QString build = QDir(places.buildDir).canonicalPath();
  if (program.isEmpty() || build.isEmpty()) return {};
  if (program != build && !program.startsWith(build + QLatin1Char('/'))) return {};
  const QFileInfo source(places.sourceGuide);
  return source.isFile() ? source.canonicalFilePath() : QString();
}
