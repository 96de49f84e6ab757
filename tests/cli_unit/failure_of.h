#pragma once
// The Failure a call into the tool ends with, for tests that look at its
// status and message.

#include <gtest/gtest.h>

#include "tools/cli/exit_status.h"

namespace cli_unit_test {

// What `run` throws; when it throws nothing the test fails, and the result
// is a success with no message.
template <typename Run>
cli::Failure FailureOf(Run&& run) {
  try {
    run();
  } catch (const cli::Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "it ended without a failure";
  return cli::Failure(cli::ExitStatus::kSuccess, "");
}

}  // namespace cli_unit_test
