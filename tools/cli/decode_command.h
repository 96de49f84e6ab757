#pragma once
// decode: what a frame's bytes mean, offset by offset, and what the
// length-aware reader and the window's assembler make of them.

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/cli/subcommand.h"

namespace cli {

struct DecodeArguments : JsonArguments {
  std::vector<std::string> hex;  // the bytes as hex words (see ParseHexBytes)
};

// Prints the explanation of the bytes on stdout. Failure(kInvalidValue) for
// text that is not hex, or more bytes than decode explains.
void RunDecode(const DecodeArguments& args);

Runner AddDecodeCommand(CLI::App& app);

}  // namespace cli
