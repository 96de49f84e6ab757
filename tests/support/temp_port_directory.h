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
    if (::mkdtemp(pattern.data()) != nullptr) m_base = pattern;
    platform::SetPortDirectory(Path());
  }
  ~TempPortDirectory() {
    platform::SetPortDirectory("");
    std::error_code ec;
    if (!m_base.empty()) std::filesystem::remove_all(m_base, ec);
  }
  TempPortDirectory(const TempPortDirectory&) = delete;
  TempPortDirectory& operator=(const TempPortDirectory&) = delete;

  bool ok() const { return !m_base.empty(); }
  std::string Path() const { return m_base + "/ports"; }
  std::string Base() const { return m_base; }

 private:
  std::string m_base;
};
