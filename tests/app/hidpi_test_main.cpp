// Entry point of app_hidpi_tests: the window's tests that depend on the
// screen's pixel ratio, run on a screen at twice the density.

#include <gtest/gtest.h>

#include "ui/TApplication.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", "2");
  ::testing::InitGoogleTest(&argc, argv);
  TApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
