// vesk7t-module: the emulated radio module on a virtual serial port.

#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/port_publisher.h"
#include "platform/linux/pseudo_terminal.h"
#include "tools/module_model/module_model.h"
#include "tools/emulator/emulator.h"
#include "tools/emulator/options.h"
#include "tools/emulator/published_lines.h"
#include "tools/emulator/stop_signals.h"
#include "tools/emulator/traffic_log.h"

namespace {

// One emulated module: its line, its record and its trace.
struct Module {
  // Member order matters here: line is declared before log, so it is already set when the log's
  // prefix reads its published name. The prefix is added only with more than one module, so a
  // single module's trace has none.
  Module(std::unique_ptr<platform::PseudoTerminal> published, const emulator::Options& options)
      : line(std::move(published)),
        log(options.verbose, options.count > 1 ? line->Published()->Name() + ": " : ""),
        model(options.initial, options.seed) {
    model.SetFaults(options.faults);
  }

  std::unique_ptr<platform::PseudoTerminal> line;
  std::unique_ptr<platform::PseudoTerminal> tap;  // none without --tap
  emulator::TrafficLog log;
  module_model::ModuleModel model;
  // Written only by this module's serving thread, and read by Serve only after every thread has
  // been joined.
  std::string failure;  // why it stopped serving, "" when by a stop signal
};

int Serve(const emulator::Options& options) {
  // First, so a stop signal during start-up still ends in a clean exit.
  const emulator::StopSignals stop;
  std::vector<std::unique_ptr<Module>> modules;
  for (std::unique_ptr<platform::PseudoTerminal>& line :
       emulator::OpenPublishedLines(options.count, options.port, options.portDirectory)) {
    modules.push_back(std::make_unique<Module>(std::move(line), options));
  }
  // Taps are asked for one per module, numbered from above the last module's port, and handed out
  // by index in module order.
  if (options.tap) {
    std::vector<std::unique_ptr<platform::PseudoTerminal>> taps = emulator::OpenTapLines(
        modules.size(), modules.back()->line->PublishedNumber(), options.portDirectory);
    for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->tap = std::move(taps[i]);
  }

  for (const std::unique_ptr<Module>& m : modules) {
    for (const std::string& cleared : m->line->Published()->Cleared()) {
      m->log.Line("removed " + cleared + ", left by an emulator that has gone");
    }
  }
  // One line per port on stdout, all before any module answers; whoever
  // started us reads them to find the ports.
  for (const std::unique_ptr<Module>& m : modules) {
    std::cout << m->line->Published()->Name() << ' ' << m->line->DevicePath() << '\n';
  }
  for (const std::unique_ptr<Module>& m : modules) {
    if (m->tap) std::cout << m->tap->Published()->Name() << ' ' << m->tap->DevicePath() << " tap\n";
  }
  // Flushed before any thread starts, so whoever reads stdout sees every port line before any
  // module can answer.
  std::cout << std::flush;

  const emulator::Pacing pacing{options.baud, options.delay, options.splitPause};
  const emulator::Uart uart{options.anyRate, options.garbageOnMismatch, options.seed};
  {
    std::vector<std::jthread> serving;
    for (const std::unique_ptr<Module>& m : modules) {
      // The lambda holds stop, pacing, uart and the module by reference; the enclosing block joins
      // every jthread before any of these goes out of scope.
      serving.emplace_back([&stop, &pacing, &uart, &module = *m] {
        try {
          emulator::Emulator(*module.line, module.model, pacing, uart, module.log, module.tap.get())
              .Run(stop.Fd());
        } catch (const std::exception& e) {
          module.failure = module.line->Published()->Name() + ": " + e.what();
          // All modules poll the same stop descriptor, so one module's failure ends the others
          // too, and the joined block then finishes.
          stop.Stop();
        }
      });
    }
  }  // joined: every module has stopped

  std::string failures;
  for (const std::unique_ptr<Module>& m : modules) {
    // Failures are joined with "; ", so two give "COM200: e1; COM201: e2".
    if (!m->failure.empty()) failures += (failures.empty() ? "" : "; ") + m->failure;
    m->log.Line("stopping; removing " + m->line->Published()->Name() +
                (m->tap ? " and " + m->tap->Published()->Name() : ""));
  }
  // Thrown only after every module has logged its stop, so main reports all failures at once and
  // exits with kExitFailure.
  if (!failures.empty()) throw std::runtime_error(failures);
  return 0;
}

}  // namespace

// Help and version go to stdout with status 0, and a refused command line goes to stderr with
// kExitUsage; a run returns Serve's result, or kExitFailure when it throws.
int main(int argc, char** argv) {
  const emulator::CommandLine command = emulator::ParseCommandLine(argc, argv);
  switch (command.action) {
    case emulator::CommandLine::Action::kHelp:
    case emulator::CommandLine::Action::kVersion:
      std::cout << command.text;
      return 0;
    case emulator::CommandLine::Action::kError:
      std::cerr << "vesk7t-module: " << command.text << "\nTry 'vesk7t-module --help'.\n";
      return emulator::kExitUsage;
    case emulator::CommandLine::Action::kRun:
      break;
  }
  try {
    return Serve(command.options);
  } catch (const std::exception& e) {
    std::cerr << "vesk7t-module: " << e.what() << '\n';
    return emulator::kExitFailure;
  }
}
