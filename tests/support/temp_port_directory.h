#pragma once
// A private port directory for one test: the resolver looks there while the
// object lives, and it is removed afterwards.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/linux/port_names.h"

class TempPortDirectory {
 public:
  TempPortDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk7t-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) base_ = pattern;
    platform::SetPortDirectory(Path());
  }
  ~TempPortDirectory() {
    platform::SetPortDirectory("");
    std::error_code ec;
    if (!base_.empty()) std::filesystem::remove_all(base_, ec);
  }
  TempPortDirectory(const TempPortDirectory&) = delete;
  TempPortDirectory& operator=(const TempPortDirectory&) = delete;

  bool ok() const { return !base_.empty(); }
  std::string Path() const { return base_ + "/ports"; }
  std::string Base() const { return base_; }

 private:
  std::string base_;
};
