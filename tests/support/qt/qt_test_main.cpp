// GoogleTest entry point of the Qt suites: the program's own application
// object (an exception escaping a handler is caught and shown as in the
// program), offscreen unless QT_QPA_PLATFORM says otherwise (set it to xcb to
// watch the widgets), with a fixed locale so typed separators, numbers and
// the clock mean the same on every machine.

#include <QLocale>
#include <gtest/gtest.h>

#include "platform/desktop_files.h"
#include "ui/TApplication.h"

namespace {

QtMessageHandler standardHandler = nullptr;

// The offscreen platform says so whenever a window asks for what only a
// real window system does (raise, keyboard grab); that is noise here.
void DropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (standardHandler != nullptr) standardHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef VESK_TEST_FONT_DIR
  // Offscreen on Windows draws with the fonts of one folder, which the build
  // fills with the skin's. (Wine keeps a QT_ variable of the environment from
  // its programs, so the program sets it.)
  if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR")) {
    qputenv("QT_QPA_FONTDIR", QByteArray::fromStdString(platform::BuildMachinePath(VESK_TEST_FONT_DIR)));
  }
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  standardHandler = qInstallMessageHandler(DropPlatformNotes);
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
