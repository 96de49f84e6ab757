// Entry point of the configurator window. Apart from --help and --version,
// which answer and exit before any window exists, it takes no command line
// into account and returns 0; an exception that escapes start-up or the
// event loop is shown to the user (those from event handlers are shown by
// the application object, and the loop goes on).

#include <QGuiApplication>
#include <cstring>
#include <iostream>

#include "app/MainUnit.h"
#include "ui/TApplication.h"
#include "vesk_version.h"

namespace {

constexpr char kHelp[] =
    "Usage: vesk7t [--help | --version]\n"
    "Configures a Vesk_7T sub-GHz radio module over a serial port.\n"
    "\n"
    "The window lists the serial ports that can be opened (COM1 to COM255),\n"
    "opens the chosen one with the PC-side baud rate and parity, and reads\n"
    "(\"Read All\") or writes (\"Write All\") every module parameter in one\n"
    "exchange. It takes no other command line.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Click the logo in the window to open the user guide.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << kHelp;
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::cout << vesk::VersionText("vesk7t");
      return 0;
    }
  }
  TApplication application(argc, argv);
  // Lets the desktop match the window to its menu entry and icon (Wayland's
  // app id; X11 matches by StartupWMClass).
  QGuiApplication::setDesktopFileName(QStringLiteral(VESK_DESKTOP_ID));
  try {
    application.Initialize();
    application.CreateForm(MainForm);
    application.Run();
  } catch (...) {
    TApplication::ShowCurrentException();
  }
  return 0;
}
