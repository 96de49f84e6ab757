#pragma once
// Writers that each send blocks of one letter, at the same time: what arrived
// must hold every block whole, never two writers' bytes interleaved.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Every run of one letter in `received` is a whole number of `block` bytes.
inline testing::AssertionResult InWholeBlocks(const std::vector<std::uint8_t>& received,
                                              std::size_t block) {
  for (std::size_t start = 0; start < received.size();) {
    std::size_t end = start;
    while (end < received.size() && received[end] == received[start]) ++end;
    if ((end - start) % block != 0) {
      return testing::AssertionFailure() << "run of " << received[start] << " at " << start << " is "
                                         << end - start << " bytes, not whole blocks of " << block;
    }
    start = end;
  }
  return testing::AssertionSuccess();
}
