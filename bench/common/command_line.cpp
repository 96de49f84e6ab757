/*
 * Shared command-line handling: CLI11 parses into the options an app declares, and help or a usage
 * error becomes an exit status.
 */
#include "bench/common/command_line.h"

#include <iostream>

namespace bench {

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    // CLI11's CallForHelp derives from ParseError, so it is caught first, or --help would end with
    // status 2.
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << app.get_name() << ": " << error.what() << "\nRun with --help for the options.\n";
    return 2;
  }
}

CLI::Option* AddCount(CLI::App& app, const std::string& name, int& target, const std::string& help) {
  return app.add_option(name, target, help)->capture_default_str()->check(CLI::Range(1, 1000000));
}

}  // namespace bench
