#pragma once
// vesk7t-cli's help: the tool's own --help (what it does, its commands one
// line each, where to read more) and each command's (its usage and options),
// wrapped to a width. The option names and values as shown here are those
// the man page lists too.

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

namespace cli {

// The width help is wrapped to: $COLUMNS when stdout is a terminal and it
// says a usable one, else 80.
std::size_t HelpWidth();

// "-p, --port PORT", "--split", "HEX...": an option or argument as typed,
// without CLI11's notes on ranges, requirements and environment.
std::string HelpName(const CLI::Option& option);

// The value of `option` as the help names it ("PORT", "MS"), "" for a flag.
std::string HelpValueName(const CLI::Option& option);

// "vesk7t-cli write -p PORT [OPTIONS]": what every use of `command` has.
std::string CommandUsage(const CLI::App& command, const std::string& program);

// The first words of a description, at most `longest` characters, for a
// list of one line each.
std::string Summary(const std::string& description, std::size_t longest);

std::string MainHelp(const CLI::App& app, std::size_t width);
std::string CommandHelp(const CLI::App& command, const std::string& program, std::size_t width);

}  // namespace cli
