#pragma once
// Runs one measuring program and keeps what it prints on standard output;
// its standard error (progress) goes straight to ours.

#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct ChildOutput {
  std::string out;      // everything it printed on standard output
  int exitStatus = -1;  // its exit status; -1 when it did not exit by itself
  std::string failure;  // why it could not run or did not finish; "" when it did
  bool ok() const { return failure.empty() && exitStatus == 0; }
};

// Runs argv[0] (looked up on PATH when it has no slash) in its own process
// group; once `limit` has passed the whole group is killed.
ChildOutput RunChild(const std::vector<std::string>& argv, std::chrono::seconds limit);

}  // namespace bench
