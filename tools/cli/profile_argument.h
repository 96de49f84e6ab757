#pragma once
// The option or argument that names a profile to read (import's FILE,
// provision's --profile): a FILE, "-" for stdin, marked as a profile's so
// that shell completion offers JSON files for it.

#include <string>

#include <CLI/CLI.hpp>

namespace cli {

// Adds the required option or positional argument `name` ("--profile",
// "file") to `command`, its value into `file`.
CLI::Option* AddProfileArgument(CLI::App& command, const std::string& name, std::string& file,
                                const std::string& description);

// Whether `option` names a profile to read (it was added by AddProfileArgument).
bool NamesProfile(const CLI::Option& option);

}  // namespace cli
