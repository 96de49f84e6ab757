#pragma once
// The main window as a user meets it, offscreen, in a private port directory
// where the test alone decides which ports exist: the emulated module (the
// real vesk7t-module binary on a real pseudo-terminal) or a pseudo-terminal
// the test drives itself. The window's timer is stopped once it has been
// started, and the test ticks it by hand; replies are awaited, never slept for.

#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MainUnit.h"
#include "tests/support/qt/main_window_access.h"
#include "tests/support/qt/window_driver.h"
#include "frames/ModuleSettings.h"
#include "platform/port_names.h"
#include "tests/support/temp_port_directory.h"
#include "tests/support/emulator_process.h"

namespace test_support {

// The emulator's command-line switches that start it with `s`.
std::vector<std::string> ParameterArgs(const ModuleSettings& s);

class MainWindowTest : public WindowDriver {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts an emulator that publishes in the private port directory, paces
  // its answers at 115200 baud and takes `more` switches; it answers at any
  // speed unless module.KeepItsOwnRate() was called.
  testing::AssertionResult StartModule(test_support::EmulatorProcess& module,
                                       const std::vector<std::string>& more = {});
  // The file the last started emulator writes its trace to.
  std::string TraceFile() const;

  // Picks `portName` in the port list and clicks Open.
  testing::AssertionResult OpenPort(const std::string& portName);

  // The port controls as the port's state leaves them: the port list, its
  // speed and its parity usable only while the port is closed, Read All and
  // Write All only while it is open.
  testing::AssertionResult PortControlsFit(bool portOpen) const;
  // The window as closing the port leaves it: "Closed", the result panel
  // blanked, the button offering Open, and the port controls of a closed port.
  testing::AssertionResult ShowsThePortClosed() const;

  TempPortDirectory m_ports;
  test_support::EmulatorProcess m_module;  // TearDown ends the window first: it closes its port
  int m_started = 0;

 private:
  std::string FailureContext() const override;
};

}  // namespace test_support
