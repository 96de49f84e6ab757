#pragma once
// The tool's own --help: every command with its options, laid out so that
// help2man turns it into a man page with a section per command.

#include <string>

#include <CLI/CLI.hpp>

namespace cli {

std::string FullHelp(CLI::App& app, const std::string& footer);

}  // namespace cli
