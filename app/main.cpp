// Entry point of the configurator window.
// TODO(main window): the application object's start-up and exception report.

#include <QApplication>

#include "app/MainUnit.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Vesk_7T"));
  TMainForm form;
  form.show();
  QApplication::exec();
  return 0;
}
