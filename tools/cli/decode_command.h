#pragma once
// decode: what a frame's bytes mean, offset by offset, and what the
// length-aware reader and the window's assembler make of them.

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/cli/parameters.h"
#include "tools/cli/subcommand.h"

namespace cli {

struct DecodeArguments : JsonArguments {
  std::vector<std::string> hex;  // the bytes as hex words (see ParseHexBytes)
};

// decode's explanation of `bytes`: the frame's kind (a read request, a
// read's answer, a write request or its answer), every offset, and what the
// two readers make of them; as decode prints it, and as its --json object.
// For a frame and the bytes around it (the reader's limit: a few KB).
std::string DecodeText(std::vector<std::uint8_t> bytes);
Json DecodeJson(std::vector<std::uint8_t> bytes);

// Prints the explanation of the bytes on stdout. Failure(kInvalidValue) for
// text that is not hex, or more bytes than decode explains.
void RunDecode(const DecodeArguments& args);

Runner AddDecodeCommand(CLI::App& app);

}  // namespace cli
