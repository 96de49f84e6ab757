#pragma once
// A virtual line published as COM<n> in the port directory in use: the far
// side of a port, for tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/linux/pseudo_terminal.h"

inline testing::AssertionResult OpenPublishedTerminal(
    std::uint32_t n, std::unique_ptr<platform::PseudoTerminal>& terminal) {
  auto opened = platform::PseudoTerminal::Open();
  if (!opened.ok()) return testing::AssertionFailure() << opened.error.text;
  if (const platform::Error published = opened.value->Publish(n); !published.ok()) {
    return testing::AssertionFailure() << published.text;
  }
  terminal = std::move(opened.value);
  return testing::AssertionSuccess();
}
