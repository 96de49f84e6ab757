#pragma once
// A private port directory for one test: the resolver looks there while the
// object lives, and it is removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/linux/port_names.h"
#include "tests/support/scratch_directory.h"

class TempPortDirectory {
 public:
  TempPortDirectory() { platform::SetPortDirectory(Path()); }
  ~TempPortDirectory() { platform::SetPortDirectory(""); }
  TempPortDirectory(const TempPortDirectory&) = delete;
  TempPortDirectory& operator=(const TempPortDirectory&) = delete;

  bool ok() const { return m_base.ok(); }
  std::string Path() const { return m_base.Path() + "/ports"; }
  std::string Base() const { return m_base.Path(); }

 private:
  test_support::ScratchDirectory m_base{"test"};
};
