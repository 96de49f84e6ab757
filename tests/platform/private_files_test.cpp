// Where kept records go: private directories and new private files, made
// whatever the umask, never through a link planted at the name.

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/private_files.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

std::string TextOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PrivateFiles : public ::testing::Test {
 protected:
  // The most permissive umask: what is private must be made so on purpose.
  void SetUp() override {
    ASSERT_TRUE(m_scratch.ok());
    m_umask = ::umask(0);
  }
  void TearDown() override { ::umask(m_umask); }

  test_support::ScratchDirectory m_scratch{"private-files"};
  const std::string m_dir = m_scratch.Path();
  mode_t m_umask = 022;
};

TEST_F(PrivateFiles, DirectoriesMadeArePrivateAndOneInTheWayIsNamed) {
  const std::string deep = m_dir + "/state/vesk7t/backups";
  ASSERT_TRUE(MakePrivateDirectory(deep + "/").ok());
  EXPECT_EQ(ModeOf(m_dir + "/state"), 0700U);
  EXPECT_EQ(ModeOf(deep), 0700U);
  // One that is there already is kept as its owner made it.
  ::chmod(deep.c_str(), 0750);
  EXPECT_TRUE(MakePrivateDirectory(deep).ok());
  EXPECT_EQ(ModeOf(deep), 0750U);

  std::ofstream(m_dir + "/file") << "in the way";
  const Error under = MakePrivateDirectory(m_dir + "/file/backups");
  EXPECT_FALSE(under.ok());
  EXPECT_NE(under.text.find("Not a directory"), std::string::npos) << under.text;
  const Error itself = MakePrivateDirectory(m_dir + "/file");
  EXPECT_EQ(itself.text, m_dir + "/file: not a directory");
}

TEST_F(PrivateFiles, ANewFileIsPrivateAndNeverTakesAnotherFilesName) {
  const Result<std::string> first = WriteNewPrivateFile(m_dir, "kept", ".json", "one");
  ASSERT_TRUE(first.ok()) << first.error.text;
  EXPECT_EQ(first.value, m_dir + "/kept.json");
  EXPECT_EQ(ModeOf(first.value), 0600U);
  EXPECT_EQ(TextOf(first.value), "one");

  // A link planted at the next name leads nowhere it may write: it is
  // passed over, and what it leads to is left alone.
  const std::string target = m_dir + "/target";
  std::ofstream(target) << "untouched";
  fs::create_symlink(target, m_dir + "/kept-2.json");
  const Result<std::string> next = WriteNewPrivateFile(m_dir, "kept", ".json", "two");
  ASSERT_TRUE(next.ok()) << next.error.text;
  EXPECT_EQ(next.value, m_dir + "/kept-3.json");
  EXPECT_EQ(TextOf(next.value), "two");
  EXPECT_EQ(TextOf(target), "untouched");
  EXPECT_EQ(TextOf(first.value), "one");

  const Result<std::string> nowhere = WriteNewPrivateFile(m_dir + "/missing", "kept", ".json", "x");
  EXPECT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error.text, m_dir + "/missing: No such file or directory");
}

// The XDG rule: an absolute XDG_STATE_HOME, else ~/.local/state.
TEST(UserStateDirectory, IsXdgStateHomeWhenAbsoluteElseUnderHome) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const std::string savedState = state != nullptr ? state : "";
  const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  ::setenv("HOME", "/home/someone", 1);
  ::setenv("XDG_STATE_HOME", "/var/state", 1);
  EXPECT_EQ(UserStateDirectory().value, "/var/state");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(UserStateDirectory().value, "/home/someone/.local/state");
  ::unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(UserStateDirectory().value, "/home/someone/.local/state");
  if (state != nullptr) ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
