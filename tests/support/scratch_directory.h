#pragma once
// A private directory for one test, made fresh under the system's temporary
// directory (tests run in parallel) and removed with everything in it when
// the object goes.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

class ScratchDirectory {
 public:
  // `label` names the directory: /tmp/vesk7t-<label>-XXXXXX.
  explicit ScratchDirectory(const std::string& label) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vesk7t-" + label + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Whether it was made; empty paths below when not.
  bool ok() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

}  // namespace test_support
