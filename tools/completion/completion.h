#pragma once
// Shell completion scripts (bash, zsh, fish) made from a program's own CLI11
// options, so that they list exactly what the program takes: its commands,
// their options, and for an option's value what it may be (the code tables'
// values, none/odd/even, baud rates, ports, files, profiles).

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace completion {

// What an option's value (or a command's positional arguments) completes to.
enum class Values {
  kNone,   // a flag: no value
  kAny,    // a value nothing can be proposed for (a number, hex bytes)
  kWords,  // one of `words`
  kPort,   // COM<n> names first (each with the device it leads to), then the devices
  kFile,
  kDirectory,
  kProfile,  // a profile to read: .json files, and directories to find one in
};

struct Option {
  std::vector<std::string> names;  // "-p", "--port"
  Values values = Values::kNone;
  std::vector<std::string> words;  // kWords
  bool optionalValue = false;      // only as --name=VALUE (--noise[=KIND])
  std::string valueName;           // as the help names the value: "PORT", "MS"
  std::string help;                // short: the description's first phrases (cli::Summary)
};

struct Command {
  std::string name;  // "" for the program itself
  std::string help;
  std::vector<Option> options;
  Values positional = Values::kNone;  // what its positional arguments are
};

struct Program {
  std::string name;  // "vesk7t-cli"
  Command top;       // the program's own options
  std::vector<Command> commands;
};

// The program as `app` declares it. `portsAreNames`: -p/--port and PORT
// values are ports (vesk7t-cli), not numbers (vesk7t-module).
Program Describe(const CLI::App& app, bool portsAreNames);

std::string BashScript(const Program& program);
std::string ZshScript(const Program& program);
std::string FishScript(const Program& program);

}  // namespace completion
