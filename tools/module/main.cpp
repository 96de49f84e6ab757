// vesk7t-module: the emulated radio module on a virtual serial port.

#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "platform/port_publisher.h"
#include "platform/pseudo_terminal.h"
#include "tools/model/ModuleModel.h"
#include "tools/module/Emulator.h"
#include "tools/module/Options.h"
#include "tools/module/StopSignals.h"
#include "tools/module/TrafficLog.h"

namespace {

// Exit code 1 is returned when Serve fails, and 2 when the command line cannot be parsed.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The steps run in order: stop handlers, pseudo-terminal, publication, the stdout line, then the
// emulator loop until a stop. Every failure is thrown for main to report.
int Serve(const emulator::Options& options) {
  // First, so a stop signal during start-up still ends in a clean exit.
  emulator::StopSignals stop;
  platform::Result<std::unique_ptr<platform::PseudoTerminal>> opened = platform::PseudoTerminal::Open();
  // A failed Result is turned into an exception so that main prints its text and returns
  // kExitFailure.
  if (!opened.ok()) throw std::runtime_error(opened.error.text);
  platform::PseudoTerminal& line = *opened.value;
  if (platform::Error published = line.Publish(options.port, options.portDirectory); !published.ok()) {
    throw std::runtime_error(published.text);
  }
  // This is read only after Publish has succeeded.
  const platform::PublishedPort& link = *line.Published();

  const emulator::TrafficLog log(options.verbose);
  for (const std::string& cleared : link.Cleared()) {
    log.Line("removed " + cleared + ", left by an emulator that has gone");
  }
  // The one line on stdout; whoever started us reads it to find the port.
  std::cout << link.Name() << ' ' << line.DevicePath() << std::endl;

  tools::ModuleModel model(options.initial, options.seed);
  model.SetFaults(options.faults);
  const emulator::Pacing pacing{options.baud, options.delay, options.splitPause};
  // The same seed drives both the model's noise and the Uart.
  const emulator::Uart uart{options.anyRate, options.garbageOnMismatch, options.seed};
  emulator::Emulator(line, model, pacing, uart, log).Run(stop.Fd());
  log.Line("stopping; removing " + link.Name());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const emulator::CommandLine command = emulator::ParseCommandLine(argc, argv);
  switch (command.action) {
    case emulator::CommandLine::Action::kHelp:
    case emulator::CommandLine::Action::kVersion:
      std::cout << command.text;
      return 0;
    case emulator::CommandLine::Action::kError:
      std::cerr << "vesk7t-module: " << command.text << "\nTry 'vesk7t-module --help'.\n";
      return kExitUsage;
    case emulator::CommandLine::Action::kRun:
      break;
  }
  // Any exception from Serve becomes one stderr line and exit 1. By then, unwinding has already
  // destroyed Serve's objects.
  try {
    return Serve(command.options);
  } catch (const std::exception& e) {
    std::cerr << "vesk7t-module: " << e.what() << '\n';
    return kExitFailure;
  }
}
