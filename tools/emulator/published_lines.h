#pragma once
// The virtual lines of the modules one emulator serves, each published as a
// port of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/pseudo_terminal.h"

namespace emulator {

// Opens `count` lines and publishes them in `directory`: the first as
// COM<first> (when given; else the first free from COM200), each further one
// as the next free number above the one before. Throws std::runtime_error
// naming the port when one cannot be had, and, as soon as the first number
// is known, when the block would need numbers past COM255; the lines
// published so far are unpublished again as the vector goes.
std::vector<std::unique_ptr<platform::PseudoTerminal>> OpenPublishedLines(
    std::uint32_t count, std::optional<std::uint32_t> first, const std::string& directory);

// Opens `count` tap lines and publishes them, each as the next free number
// above the one before, the first above `above` (the modules' last port).
// Throws as above.
std::vector<std::unique_ptr<platform::PseudoTerminal>> OpenTapLines(std::size_t count, std::uint32_t above,
                                                                    const std::string& directory);

}  // namespace emulator
