// export -o: a regular file, or a name not yet taken, is replaced whole
// through a temporary file of its own beside it; a FIFO or a character
// device is written into and kept, never replaced.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"

namespace {

using namespace cli_test;

class ExportTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    m_module = &StartModule({});
    m_directory = m_runtime + "/out";
    fs::create_directory(m_directory);
  }

  // What export prints on stdout: what every output must receive.
  std::string Profile() const { return Cli({"export", "-p", m_module->Name()}).out; }

  CliResult Export(const std::string& output) const {
    return Cli({"export", "-p", m_module->Name(), "-o", output});
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(m_directory)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  std::string In(const std::string& name) const { return m_directory + "/" + name; }

  test_support::EmulatorProcess* m_module = nullptr;
  std::string m_directory;
};

bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// What `fd` holds now, without waiting.
std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

struct StreamTarget {
  const char* name;
  // Makes the target in the directory; the path to give -o. "" skips the row.
  std::function<std::string(const std::string& directory)> make;
  // The FIFO whose reader gets the profile, "" when none.
  const char* fifo;
  // What the node at -o's path must still be afterwards.
  fs::file_type kept;
};

class ExportIntoAStream : public ExportTest, public ::testing::WithParamInterface<StreamTarget> {};

TEST_P(ExportIntoAStream, WritesIntoItAndKeepsIt) {
  const std::string output = GetParam().make(m_directory);
  if (output.empty()) GTEST_SKIP() << "cannot make a device node here (not root?)";
  const std::set<std::string> before = Entries();
  // A reader waits already (opened without waiting for the writer), so
  // opening the FIFO for writing does not block; what comes stays in it.
  int reader = -1;
  if (*GetParam().fifo != '\0') {
    reader = ::open(In(GetParam().fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
  }
  const CliResult r = Export(output);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  if (reader >= 0) {
    EXPECT_EQ(Drain(reader), Profile());
    ::close(reader);
  }
  EXPECT_EQ(fs::symlink_status(output).type(), GetParam().kept);
  EXPECT_EQ(Entries(), before);
}

std::string MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0 ? path : "?"; }

INSTANTIATE_TEST_SUITE_P(
    Cli, ExportIntoAStream,
    ::testing::Values(StreamTarget{"Fifo", [](const std::string& d) { return MakeFifo(d + "/x.json"); },
                                   "x.json", fs::file_type::fifo},
                      StreamTarget{"LinkToAFifo",
                                   [](const std::string& d) {
                                     MakeFifo(d + "/pipe");
                                     fs::create_symlink(d + "/pipe", d + "/x.json");
                                     return d + "/x.json";
                                   },
                                   "pipe", fs::file_type::symlink},
                      // A node of its own beside /dev/null's numbers: /dev/null itself is
                      // no place to try what a broken tool would do to it.
                      StreamTarget{"CharacterDevice",
                                   [](const std::string& d) {
                                     const std::string path = d + "/null";
                                     return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                                                ? path
                                                : "";
                                   },
                                   "", fs::file_type::character}),
    test_support::RowName<StreamTarget>);

// Through a link to /proc/self/fd/1 the tool writes to its own stdout (here
// a file, which is added to, not replaced), and the link stays.
TEST_F(ExportTest, ALinkToStandardOutputWritesThere) {
  fs::create_symlink("/proc/self/fd/1", In("stdout"));
  const CliResult r = Export(In("stdout"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Profile());
  EXPECT_TRUE(IsLink(In("stdout")));
  EXPECT_EQ(Entries(), std::set<std::string>{"stdout"});
}

struct FileTarget {
  const char* name;
  std::function<void(const std::string& directory)> make;  // what is there before
  const char* profileIn;                                   // the file that gets the profile
  std::set<std::string> entries;                           // the directory's names afterwards
};

class ExportIntoAFile : public ExportTest, public ::testing::WithParamInterface<FileTarget> {};

TEST_P(ExportIntoAFile, ReplacesItWholeAndLeavesNothingElse) {
  GetParam().make(m_directory);
  const CliResult r = Export(In("x.json"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string written = In(GetParam().profileIn);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written)));
  EXPECT_EQ(test_support::ReadFileText(written), Profile());
  EXPECT_EQ(Entries(), GetParam().entries);
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

INSTANTIATE_TEST_SUITE_P(
    Cli, ExportIntoAFile,
    ::testing::Values(FileTarget{"NewName", [](const std::string&) {}, "x.json", {"x.json"}},
                      FileTarget{"ExistingFile",
                                 [](const std::string& d) { WriteText(d + "/x.json", "old"); },
                                 "x.json",
                                 {"x.json"}},
                      FileTarget{"LinkToAFile",
                                 [](const std::string& d) {
                                   fs::create_directory(d + "/real");
                                   WriteText(d + "/real/x.json", "old");
                                   fs::create_symlink("real/x.json", d + "/x.json");
                                 },
                                 "real/x.json",
                                 {"x.json", "real"}}),
    test_support::RowName<FileTarget>);

// A link planted where a fixed temporary name would be is not followed: the
// file it leads to keeps what it held.
TEST_F(ExportTest, ALinkPlantedBesideTheFileIsNotFollowed) {
  WriteText(In("victim"), "keep");
  fs::create_symlink(In("victim"), In("x.json.part"));
  const CliResult r = Export(In("x.json"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test_support::ReadFileText(In("victim")), "keep");
  EXPECT_TRUE(IsLink(In("x.json.part")));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(In("x.json"))));
  EXPECT_EQ(test_support::ReadFileText(In("x.json")), Profile());
  EXPECT_EQ(Entries(), (std::set<std::string>{"victim", "x.json", "x.json.part"}));
}

// The file replaced keeps who may read it.
TEST_F(ExportTest, AReplacedFileKeepsItsPermissions) {
  WriteText(In("x.json"), "old");
  fs::permissions(In("x.json"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const CliResult r = Export(In("x.json"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(fs::status(In("x.json")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Neither a file nor a stream: refused before the port is opened.
TEST_F(ExportTest, ADirectoryIsRefused) {
  const CliResult r = Export(m_directory);
  EXPECT_EQ(r.exitCode, kInvalidValue) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: -o/--output: " + m_directory + ": a directory, not a file\n");
  EXPECT_EQ(ModuleLog().find("port opened"), std::string::npos) << ModuleLog();
}

// The module's own line is no place for its profile, by whatever name it is
// reached: refused before the port is opened, so not a byte goes down it.
TEST_F(ExportTest, ThePortInUseIsRefused) {
  fs::create_symlink(m_module->Device(), In("line"));
  for (const std::string& output : {m_module->Device(), In("line")}) {
    const CliResult r = Export(output);
    EXPECT_EQ(r.exitCode, kInvalidValue) << output << ": " << r.err;
    EXPECT_EQ(r.err, "vesk7t-cli: -o/--output: " + output + ": the port being read (" +
                         m_module->Name() + "): its profile would go down its own line\n");
  }
  EXPECT_EQ(ModuleLog().find("port opened"), std::string::npos) << ModuleLog();
}

}  // namespace
