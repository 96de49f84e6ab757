// The port watch on Linux: changes to the port directory's links are told,
// also when the directory is made after the watch started, and nothing is
// told once the watch has been released.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/linux/port_names.h"
#include "platform/port_watch.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits (generously: the machine may be busy) until `count` exceeds `than`.
bool CountGrows(const std::atomic<int>& count, int than) {
  for (auto waited = 0ms; waited < 10s; waited += 5ms) {
    if (count.load() > than) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

class PortWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.ok());
    platform::SetPortDirectory(Ports());
  }
  void TearDown() override { platform::SetPortDirectory(""); }
  std::string Ports() const { return m_scratch.Path() + "/run/vesk7t/ports"; }

  platform::PortWatchHandle Watch() {
    platform::Result<platform::PortWatchHandle> watch = platform::WatchPorts([this] { ++m_changes; });
    EXPECT_TRUE(watch.ok()) << watch.error.text;
    return std::move(watch.value);
  }

  test_support::ScratchDirectory m_scratch{"watch"};
  std::atomic<int> m_changes{0};
};

TEST_F(PortWatchTest, TellsOfLinksInAPortDirectoryMadeAfterItStarted) {
  platform::PortWatchHandle watch = Watch();
  ASSERT_NE(watch, nullptr);
  // Two missing levels: each is seen being made, then the directory itself.
  fs::create_directories(Ports());
  // The directory may have been made before its watch was in place; what
  // counts is that a link made now is told.
  std::this_thread::sleep_for(50ms);
  const int made = m_changes.load();
  fs::create_symlink("/dev/null", Ports() + "/COM5");
  EXPECT_TRUE(CountGrows(m_changes, made)) << "a new link";
  const int linked = m_changes.load();
  fs::remove(Ports() + "/COM5");
  EXPECT_TRUE(CountGrows(m_changes, linked)) << "a link removed";
}

TEST_F(PortWatchTest, TellsNothingOnceReleased) {
  fs::create_directories(Ports());
  platform::PortWatchHandle watch = Watch();
  ASSERT_NE(watch, nullptr);
  watch.reset();
  const int before = m_changes.load();
  fs::create_symlink("/dev/null", Ports() + "/COM5");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(m_changes.load(), before);
}

}  // namespace
