// What is kept outlives a power cut that comes after it: the file is on the
// disk, and so is the directory entry that names it. This program's own
// fsync and renameat are taken over here to see what reaches the disk, and
// in which order.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/private_files.h"
#include "tests/support/scratch_directory.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_events;  // "sync <path>", "rename <name>"

void Record(const std::string& event) {
  const std::lock_guard guard(g_lock);
  g_events.push_back(event);
}

std::string PathOf(int fd) {
  char path[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "?";
}

}  // namespace

extern "C" int fsync(int fd) {
  Record("sync " + PathOf(fd));
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) noexcept {
  Record(std::string("rename ") + to);
  return static_cast<int>(::syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, 0));
}

namespace {

class DurableFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.ok());
    const int directory = ::open(m_scratch.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_dir = PathOf(directory);
    ::close(directory);
    ClearEvents();
  }
  static void ClearEvents() {
    const std::lock_guard guard(g_lock);
    g_events.clear();
  }
  std::vector<std::string> Events() const {
    const std::lock_guard guard(g_lock);
    return g_events;
  }

  test_support::ScratchDirectory m_scratch{"durable-files"};
  std::string m_dir;  // as the kernel names it
};

// The file first, then its directory: the name that leads to it.
TEST_F(DurableFiles, ANewPrivateFileAndItsDirectoryReachTheDisk) {
  platform::Result<platform::PrivateDirectoryHandle> directory = platform::OpenPrivateDirectory(m_dir);
  ASSERT_TRUE(directory.ok()) << directory.error.text;
  ClearEvents();
  const platform::Result<std::string> kept =
      platform::WriteNewPrivateFile(*directory.value, "kept", ".json", "{}");
  ASSERT_TRUE(kept.ok()) << kept.error.text;
  EXPECT_EQ(Events(), (std::vector<std::string>{"sync " + m_dir + "/kept.json", "sync " + m_dir}));
}

// A file replaced through a temporary file: the directory is synced once the
// temporary file has taken the name.
TEST_F(DurableFiles, AReplacedFileReachesTheDiskWithItsNewName) {
  for (const auto use : {platform::OutputFile::Use::kOutput, platform::OutputFile::Use::kPrivateRecord}) {
    ClearEvents();
    auto opened = platform::OutputFile::Open(m_dir + "/out.json", use);
    ASSERT_TRUE(opened.ok()) << opened.error.text;
    ASSERT_TRUE(opened.value->WriteWhole("{}").ok());
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), 3U) << ::testing::PrintToString(events);
    EXPECT_TRUE(events[0].starts_with("sync " + m_dir + "/.out.json.")) << events[0];
    EXPECT_EQ(events[1], "rename out.json");
    EXPECT_EQ(events[2], "sync " + m_dir);
  }
}

}  // namespace
