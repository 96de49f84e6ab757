// GoogleTest entry point of the soak and fault tests: the program's own
// application object (an exception escaping a handler is caught and shown as
// in the program), offscreen unless QT_QPA_PLATFORM says otherwise, with a
// fixed locale so typed numbers and the clock mean the same on every machine.

#include <QLocale>
#include <gtest/gtest.h>

#include "ui/TApplication.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
