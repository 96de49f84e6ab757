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

Result<PrivateDirectoryHandle> Opened(const std::string& directory, const std::string& base = "") {
  return OpenPrivateDirectory(directory, base);
}

TEST_F(PrivateFiles, DirectoriesMadeArePrivateAndOneInTheWayIsNamed) {
  const std::string deep = m_dir + "/state/vesk7t/backups";
  ASSERT_TRUE(Opened(deep + "/").ok());
  EXPECT_EQ(ModeOf(m_dir + "/state"), 0700U);
  EXPECT_EQ(ModeOf(deep), 0700U);
  // One that is there already is kept as its owner made it.
  ::chmod(deep.c_str(), 0750);
  EXPECT_TRUE(Opened(deep).ok());
  EXPECT_EQ(ModeOf(deep), 0750U);

  std::ofstream(m_dir + "/file") << "in the way";
  const Error under = Opened(m_dir + "/file/backups").error;
  EXPECT_FALSE(under.ok());
  EXPECT_NE(under.text.find("Not a directory"), std::string::npos) << under.text;
  const Error itself = Opened(m_dir + "/file").error;
  EXPECT_EQ(itself.text, m_dir + "/file: not a directory");
}

// What must be there already is never made: a home directory that is gone
// stays gone, and is named.
TEST_F(PrivateFiles, NothingIsMadeAboveTheBase) {
  const std::string home = m_dir + "/home";
  const Error missing = Opened(home + "/.local/state/vesk7t/backups", home).error;
  EXPECT_EQ(missing.text, home + ": No such file or directory");
  EXPECT_FALSE(fs::exists(home));
  fs::create_directory(home);
  EXPECT_TRUE(Opened(home + "/.local/state/vesk7t/backups", home).ok());
}

// A directory another could change is not used: the reason is given.
TEST_F(PrivateFiles, ADirectoryOthersCouldChangeIsRefused) {
  fs::create_directory(m_dir + "/real");
  fs::create_directory_symlink(m_dir + "/real", m_dir + "/link");
  EXPECT_EQ(Opened(m_dir + "/link").error.text,
            m_dir + "/link: others could change it (it is a symbolic link)");
  for (const mode_t mode : {0770U, 0703U}) {
    ::chmod((m_dir + "/real").c_str(), mode);
    EXPECT_EQ(Opened(m_dir + "/real").error.text,
              m_dir + "/real: others could change it (others may write to it)")
        << std::oct << mode;
  }
}

TEST_F(PrivateFiles, ANewFileIsPrivateAndNeverTakesAnotherFilesName) {
  Result<PrivateDirectoryHandle> directory = Opened(m_dir);
  ASSERT_TRUE(directory.ok()) << directory.error.text;
  const Result<std::string> first = WriteNewPrivateFile(*directory.value, "kept", ".json", "one");
  ASSERT_TRUE(first.ok()) << first.error.text;
  EXPECT_EQ(first.value, m_dir + "/kept.json");
  EXPECT_EQ(ModeOf(first.value), 0600U);
  EXPECT_EQ(TextOf(first.value), "one");

  // A link planted at the next name leads nowhere it may write: it is
  // passed over, and what it leads to is left alone.
  const std::string target = m_dir + "/target";
  std::ofstream(target) << "untouched";
  fs::create_symlink(target, m_dir + "/kept-2.json");
  const Result<std::string> next = WriteNewPrivateFile(*directory.value, "kept", ".json", "two");
  ASSERT_TRUE(next.ok()) << next.error.text;
  EXPECT_EQ(next.value, m_dir + "/kept-3.json");
  EXPECT_EQ(TextOf(next.value), "two");
  EXPECT_EQ(TextOf(target), "untouched");
  EXPECT_EQ(TextOf(first.value), "one");
}

// The XDG rule: an absolute XDG_STATE_HOME, else ~/.local/state; what must
// be there already is the home, or what XDG_STATE_HOME lies in. A relative
// home is named as such.
TEST(UserStateDirectory, IsXdgStateHomeWhenAbsoluteElseUnderHome) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const std::string savedState = state != nullptr ? state : "";
  const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  const auto expect = [](const std::string& path, const std::string& base) {
    const Result<StateDirectory> got = UserStateDirectory();
    EXPECT_EQ(got.value.path, path) << got.error.text;
    EXPECT_EQ(got.value.base, base);
  };
  ::setenv("HOME", "/home/someone/", 1);
  ::setenv("XDG_STATE_HOME", "/var/state", 1);
  expect("/var/state", "/var");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  expect("/home/someone/.local/state", "/home/someone");
  ::unsetenv("XDG_STATE_HOME");
  expect("/home/someone/.local/state", "/home/someone");
  ::setenv("HOME", "someone", 1);
  EXPECT_EQ(UserStateDirectory().error.text,
            "HOME is relative (someone), and XDG_STATE_HOME is not set to an absolute path");
  if (state != nullptr) ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
