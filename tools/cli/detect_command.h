#pragma once
// detect: finds the PC-side settings at which the module answers, by trying
// them in turn, each only as long as an answer can take at that setting.

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

#include "tools/cli/line_search.h"
#include "tools/cli/subcommand.h"

namespace cli {

struct DetectArguments : JsonArguments {
  std::string port;
  bool all = false;  // go on through every setting
  bool trace = false;
  std::uint32_t marginMs = static_cast<std::uint32_t>(kDefaultSearchMargin.count());
};

// Prints the setting found (with `all`, each that answers) and the record
// answered there. Failure(kNotFound) when none answers.
void RunDetect(const DetectArguments& args);

Runner AddDetectCommand(CLI::App& app);

}  // namespace cli
