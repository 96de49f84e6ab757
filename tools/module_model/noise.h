#pragma once
// Line noise for the noise fault (see faults.h for what each kind holds).

#include <cstdint>
#include <random>
#include <vector>

#include "tools/module_model/faults.h"

namespace module_model {

// Noise to send before an answer; empty for Noise::kOff.
std::vector<std::uint8_t> MakeNoise(Noise kind, std::mt19937& random);

}  // namespace module_model
