// vesk7t-module: the emulated radio module on a virtual serial port.

#include <exception>
#include <iostream>

#include "platform/port_names.h"
#include "tools/model/ModuleModel.h"
#include "tools/module/Emulator.h"
#include "tools/module/Options.h"
#include "tools/module/PortLink.h"
#include "tools/module/StopSignals.h"
#include "tools/module/TrafficLog.h"
#include "tools/module/VirtualLine.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Serve(const emulator::Options& options) {
  // First, so a stop signal during start-up still ends in a clean exit.
  emulator::StopSignals stop;
  emulator::VirtualLine line;
  const std::string directory =
      options.portDirectory.empty() ? platform::PortDirectory() : options.portDirectory;
  const emulator::PortLink link = emulator::PortLink::Claim(directory, options.port, line.Device());

  const emulator::TrafficLog log(options.verbose);
  if (!link.Replaced().empty()) {
    log.Line("replaced " + link.Name() + ", left by an emulator that has gone (it led to " +
             link.Replaced() + ")");
  }
  // The one line on stdout; whoever started us reads it to find the port.
  std::cout << link.Name() << ' ' << line.Device() << std::endl;

  tools::ModuleModel model(options.initial, options.seed);
  model.SetFaults(options.faults);
  const emulator::Pacing pacing{options.baud, options.delay, options.splitPause};
  emulator::Emulator(line, model, pacing, log).Run(stop.Fd());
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
  try {
    return Serve(command.options);
  } catch (const std::exception& e) {
    std::cerr << "vesk7t-module: " << e.what() << '\n';
    return kExitFailure;
  }
}
