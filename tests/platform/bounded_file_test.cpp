// Reading a small file whole, whatever the name leads to: no more than the
// limit is kept, and a FIFO, pipe or device that keeps quiet is given up on
// after the patience instead of waited on.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/bounded_file.h"
#include "platform/posix/unique_fd.h"
#include "tests/support/scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using platform::ErrorCode;
using platform::UniqueFd;

constexpr std::size_t kLimit = 16;
constexpr auto kPatience = std::chrono::milliseconds(200);

class BoundedFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_scratch.ok()); }

  std::string File(const std::string& text) const {
    const std::string path = m_scratch.Path() + "/file";
    std::ofstream(path) << text;
    return path;
  }
  std::string Fifo() const {
    const std::string path = m_scratch.Path() + "/fifo";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }

  test_support::ScratchDirectory m_scratch{"bounded"};
};

TEST_F(BoundedFile, ARegularFileIsReadWholeUpToTheLimitAndJudgedBySizeBeyondIt) {
  auto read = platform::ReadBoundedFile(File(std::string(kLimit, 'a')), kLimit, kPatience);
  ASSERT_TRUE(read.ok()) << read.error.text;
  EXPECT_TRUE(read.value.whole);
  EXPECT_EQ(read.value.bytes, std::string(kLimit, 'a'));

  read = platform::ReadBoundedFile(File(std::string(kLimit + 1, 'a')), kLimit, kPatience);
  ASSERT_TRUE(read.ok()) << read.error.text;
  EXPECT_FALSE(read.value.whole);
}

TEST_F(BoundedFile, AnEndlessDeviceStopsAtTheLimit) {
  const auto read = platform::ReadBoundedFile("/dev/zero", kLimit, kPatience);
  ASSERT_TRUE(read.ok()) << read.error.text;
  EXPECT_FALSE(read.value.whole);
  EXPECT_EQ(read.value.bytes.size(), kLimit);
}

TEST_F(BoundedFile, AFifoWithoutAWriterIsGivenUpOn) {
  const auto read = platform::ReadBoundedFile(Fifo(), kLimit, kPatience);
  EXPECT_EQ(read.error.code, ErrorCode::kTimedOut);
  EXPECT_EQ(read.error.text, "nothing arrived within 200 ms");
}

// The reader waits for a writer that comes after it, as a blocking open would.
TEST_F(BoundedFile, AFifoIsReadFromAWriterThatComesLater) {
  const std::string fifo = Fifo();
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(fifo) << "{}";
  });
  const auto read = platform::ReadBoundedFile(fifo, kLimit, std::chrono::seconds(20));
  writer.join();
  ASSERT_TRUE(read.ok()) << read.error.text;
  EXPECT_EQ(read.value.bytes, "{}");
}

TEST_F(BoundedFile, AFifoWhoseWriterStopsShortIsGivenUpOnAndAWholeOneIsRead) {
  const std::string fifo = Fifo();
  // Opened without waiting for a reader: the writer holds the FIFO open.
  UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  UniqueFd writer(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
  ASSERT_TRUE(writer.Valid()) << errno;
  ASSERT_EQ(::write(writer.Get(), "{\"a\"", 4), 4);
  auto read = platform::ReadBoundedFile(fifo, kLimit, kPatience);
  EXPECT_EQ(read.error.code, ErrorCode::kTimedOut);
  EXPECT_EQ(read.error.text, "it did not end within 200 ms (4 bytes arrived)");

  // What was written before the writer closed is all there, then the end.
  ASSERT_EQ(::write(writer.Get(), "{}", 2), 2);
  writer.Reset();
  read = platform::ReadBoundedFile(fifo, kLimit, kPatience);
  ASSERT_TRUE(read.ok()) << read.error.text;
  EXPECT_EQ(read.value.bytes, "{}");
  EXPECT_TRUE(read.value.whole);
}

TEST_F(BoundedFile, AFailedOpenOrReadIsTheSystemsError) {
  auto read = platform::ReadBoundedFile(m_scratch.Path(), kLimit, kPatience);
  EXPECT_EQ(read.error.systemError, EISDIR);
  EXPECT_EQ(read.error.text, "Is a directory");

  read = platform::ReadBoundedFile(m_scratch.Path() + "/missing", kLimit, kPatience);
  EXPECT_EQ(read.error.systemError, ENOENT);
  EXPECT_EQ(read.error.text, "No such file or directory");
}

// Standard input as a pipe: read to its end, within the limit.
TEST_F(BoundedFile, StandardInputIsReadTheSameWay) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  UniqueFd savedInput(::dup(STDIN_FILENO));
  ASSERT_EQ(::dup2(readEnd.Get(), STDIN_FILENO), STDIN_FILENO);
  const auto quiet = platform::ReadBoundedStandardInput(kLimit, kPatience);
  ASSERT_EQ(::write(writeEnd.Get(), "{}", 2), 2);
  writeEnd.Reset();
  const auto read = platform::ReadBoundedStandardInput(kLimit, kPatience);
  ::dup2(savedInput.Get(), STDIN_FILENO);

  EXPECT_EQ(quiet.error.code, ErrorCode::kTimedOut);
  ASSERT_TRUE(read.ok()) << read.error.text;
  EXPECT_EQ(read.value.bytes, "{}");
}

}  // namespace
