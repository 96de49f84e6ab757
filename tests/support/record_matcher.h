#pragma once
// Comparison of two parameter records that names every field that differs.

#include <gtest/gtest.h>

#include "frames/ModuleSettings.h"

namespace test_support {

// Every field alike, Cmd included; the frequency to the bit.
testing::AssertionResult SameRecord(const ModuleSettings& actual, const ModuleSettings& expected);

// Every parameter alike: Cmd aside, which only says which request was answered.
testing::AssertionResult SameParameters(const ModuleSettings& actual, const ModuleSettings& expected);

}  // namespace test_support
