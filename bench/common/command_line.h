#pragma once
// How every measuring program reads its command line: options declared on a
// CLI11 app; --help prints them; a usage error is said on stderr and ends
// the program with status 2.

#include <CLI/CLI.hpp>
#include <optional>

namespace bench {

// Parses the command line into what `app` declares. Nothing when the program
// goes on; else the status to exit with: 0 after --help, 2 after a usage
// error.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

// Declares `name` as a count: a whole number from 1 to 1000000, `target`
// keeping its value when the option is not given.
CLI::Option* AddCount(CLI::App& app, const std::string& name, int& target, const std::string& help);

}  // namespace bench
