/*
 * Helpers of the window fixture: they turn a settings record into emulator switches, start
 * emulators in the private port directory with one numbered trace file per start, open a listed
 * port through the window's own controls, and read back the state of the status panels and
 * controls. SetUp needs the private directory to have been made and hides the fixed port table, so
 * the port list shows only that directory's ports. TearDown destroys the window before it restores
 * the table.
 */
#include "tests/support/qt/main_window_fixture.h"

#include <QComboBox>

#include "platform/linux/port_names.h"
#include "frames/fields.h"

namespace test_support {

// Each table row becomes two consecutive arguments, switch then value, in table order. The
// frequency goes through std::to_string(double), so 868.00 becomes "868.000000".
std::vector<std::string> ParameterArgs(const ModuleSettings& s) {
  const auto text = [](unsigned value) { return std::to_string(value); };
  const std::pair<const char*, std::string> options[] = {
      {"--module-baud-code", text(s.McuBaudRate)},
      {"--module-parity-code", text(s.McuParity)},
      {"--freq", std::to_string(s.RfFrequency)},
      {"--sf-code", text(s.RfFactor)},
      {"--mode-code", text(s.RfMode)},
      {"--bw-code", text(s.RfBw)},
      {"--node", text(frames::NodeIdOf(s))},
      {"--net", text(s.NetID)},
      {"--power-code", text(s.Power)},
      {"--sleep-code", text(s.SleepTime)},
      {"--breath-code", text(s.BreathTime)},
  };
  std::vector<std::string> args;
  for (const auto& [option, value] : options) args.insert(args.end(), {option, value});
  return args;
}

void MainWindowTest::SetUp() {
  // ASSERT_TRUE ends the test here when the temporary directory could not be made, before any port
  // is looked up.
  ASSERT_TRUE(m_ports.ok());
  // Only the private directory's ports exist, whatever the machine has.
  platform::SetFixedTableEnabled(false);
}

void MainWindowTest::TearDown() {
  // The window goes first, so its port is closed before the table is restored and before the
  // emulator member is destroyed.
  m_form.reset();
  platform::SetFixedTableEnabled(true);
}

testing::AssertionResult MainWindowTest::StartModule(test_support::EmulatorProcess& module,
                                                     const std::vector<std::string>& more) {
  // Every emulator gets the private directory, 115200-baud pacing and verbose tracing. Caller
  // switches follow these.
  std::vector<std::string> args = {"--port-dir", m_ports.Path(), "--baud", "115200", "--verbose"};
  args.insert(args.end(), more.begin(), more.end());
  // The counter goes up before Start, so TraceFile names this start's file: the first call writes
  // module-1.err, the second module-2.err.
  ++m_started;
  return module.Start(args, TraceFile());
}

std::string MainWindowTest::TraceFile() const {
  return m_ports.Base() + "/module-" + std::to_string(m_started) + ".err";
}

testing::AssertionResult MainWindowTest::OpenPort(const std::string& portName) {
  // findText gives -1 when the name is not in the list. That is the case for a port the private
  // directory lacks.
  const int index = m_form->suiComboBox_PcPort->findText(QString::fromStdString(portName));
  if (index < 0) return testing::AssertionFailure() << portName << " is not listed";
  m_form->suiComboBox_PcPort->SetItemIndex(index);
  Click(m_form->suiButton_OpenPort);
  // Panel 0 is read straight after the click with no wait, so the open must be shown during the
  // click's own handling.
  if (Panel(0) != kOpened) {
    return testing::AssertionFailure()
           << portName << " did not open: " << MainWindowTestAccess::PortError(*m_form).toStdString();
  }
  return testing::AssertionSuccess();
}

std::string MainWindowTest::FailureContext() const {
  // Only the trace of the most recent emulator is read, and AwaitResult appends it to a failed
  // wait.
  return "module trace:\n" + test_support::ReadFileText(TraceFile());
}

testing::AssertionResult MainWindowTest::PortControlsFit(bool portOpen) const {
  std::string wrong;
  // Each mismatch appends the control's name and its actual state. For example, an open port with
  // Read All greyed adds " btn_ReadAll disabled;". The check reports every wrong control, not only
  // the first.
  const auto expect = [&wrong](const QWidget* control, bool enabled) {
    if (control->isEnabled() != enabled) {
      // Appended piece by piece: GCC 12 at -O3 takes a chain of + here for
      // an overlapping copy (-Wrestrict).
      wrong.append(" ").append(control->objectName().toStdString());
      wrong.append(enabled ? " disabled;" : " enabled;");
    }
  };
  expect(m_form->suiComboBox_PcPort, !portOpen);
  expect(m_form->suiComboBox_PcBaudRate, !portOpen);
  expect(m_form->suiComboBox_PcParity, !portOpen);
  expect(m_form->btn_ReadAll, portOpen);
  expect(m_form->btn_WriteAll, portOpen);
  if (wrong.empty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << (portOpen ? "port open," : "port closed,") << wrong;
}

testing::AssertionResult MainWindowTest::ShowsThePortClosed() const {
  // A blank result panel holds a single space (kBlank), not an empty string.
  if (Panel(0) != kClosed || Panel(1) != kBlank) {
    return testing::AssertionFailure() << "panels 0 and 1 show \"" << Panel(0).toStdString() << "\", \""
                                       << Panel(1).toStdString() << "\"";
  }
  if (m_form->suiButton_OpenPort->Caption() != QStringLiteral("Open")) {
    return testing::AssertionFailure()
           << "the button offers " << m_form->suiButton_OpenPort->Caption().toStdString();
  }
  return PortControlsFit(false);
}

}  // namespace test_support
