// vesk7t-cli reading hostile profiles: whatever a profile file holds or
// leads to, import and provision end with a status and one clear line naming
// the file, never a crash, a hang, a huge message or bytes that drive the
// terminal.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"

namespace {

using namespace cli_test;

// The default profile as compact JSON, and edits of its text.
std::string Text() { return DefaultProfile().dump(); }
// Drops the closing brace of the compact dump and appends ",member}", so the member becomes the
// object's last key; this relies on Text() ending in '}'. For example, {"a":1} with "b":2 gives
// {"a":1,"b":2}.
std::string WithMember(const std::string& member) {
  std::string text = Text();
  text.pop_back();
  return text + "," + member + "}";
}
// Only the first occurrence is replaced, and `from` must be in the text: on npos,
// std::string::replace throws std::out_of_range.
std::string Replacing(const std::string& from, const std::string& to) {
  std::string text = Text();
  text.replace(text.find(from), from.size(), to);
  return text;
}
// Opens `depth` arrays and then closes them, so 3 gives "[[[]]]": valid JSON nested `depth`
// levels, which only a depth limit can refuse.
std::string NestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One row of the hostile-profile table: `name` becomes the test's row name through RowName, `text`
// is written to the file as given, and `message` is compared against the whole stderr line.
struct HostileProfile {
  const char* name;
  std::string text;
  std::string message;  // after "vesk7t-cli: <file>: "
};

class HostileProfiles : public CliTest, public ::testing::WithParamInterface<HostileProfile> {};

// Import alone is tried, with exit kInvalidValue, one stderr line and no stdout; err is cut to 300
// bytes in the failure output because some inputs echo huge text.
TEST_P(HostileProfiles, AreRefusedWithStatus2InOneShortLineNamingTheFile) {
  const std::string file = WriteFile("hostile.json", GetParam().text);
  const CliResult r = Cli({"import", "-p", "COM253", file});
  EXPECT_EQ(r.exitCode, kInvalidValue) << r.err.substr(0, 300);
  EXPECT_EQ(r.err, "vesk7t-cli: " + file + ": " + GetParam().message + "\n");
  EXPECT_EQ(r.out, "");
}

// This message is shared by every case that nests past a value or a {"code": N} object, prefixed
// with the key it sits under.
const std::string kTooDeep =
    "nested too deeply: a profile holds values and {\"code\": N}, nothing deeper";
const std::string kModes = " is not allowed: give one of standard, central, node, or {\"code\": N}";

// A string the parser is still reading at the end of the file.
HostileProfile UnendedString() {
  // WithMember ends the text with '}' right after the 300000 'y', and substr removes it, so the
  // string never closes. The column expected is text.size(), which is one more than the bytes
  // written. The quoted string is the quote plus 300000 'y' (300001 bytes), and only its first 100
  // bytes (the quote and 99 'y') are shown.
  const std::string text = WithMember("\"comment\":\"" + std::string(300'000, 'y'));
  return {"UnendedLongStringIsQuotedCutShort", text.substr(0, text.size() - 1),
          "not a JSON profile: parse error at line 1, column " + std::to_string(text.size()) +
              ": syntax error while parsing value - invalid string: missing closing quote; last "
              "read: '\"" +
              std::string(99, 'y') + "... (300001 bytes)'"};
}

// Notes on the table: 2 << 20 is 2 MiB of leading spaces, so that file is refused on size before
// it is parsed. 1e309 is past the largest double. The NUL's offset equals Text().size(), the first
// byte after the profile. The 401-digit node_id and the 300002-byte mode (two quotes and 300000
// 'x') are each shown as their first 100 bytes plus their byte count. Control characters in keys
// and values come back escaped, never as raw bytes.
INSTANTIATE_TEST_SUITE_P(
    Cli, HostileProfiles,
    ::testing::Values(
        HostileProfile{"ArraysNestedInTheComment", WithMember("\"comment\":" + NestedArrays(50'000)),
                       "\"comment\": " + kTooDeep},
        HostileProfile{"ArraysNestedInTheFormat",
                       Replacing("\"format\":\"vesk7t-profile\"", "\"format\":" + NestedArrays(50'000)),
                       "\"format\": " + kTooDeep},
        HostileProfile{"ObjectInACodeObject",
                       Replacing("\"sleep_s\":2", "\"sleep_s\":{\"code\":{\"code\":1}}"),
                       "\"sleep_s\": " + kTooDeep},
        HostileProfile{"LargerThan1MiB", std::string(2 << 20, ' ') + Text(),
                       "larger than 1 MiB: not a profile (one is a few hundred bytes)"},
        HostileProfile{"NumberPastADouble", WithMember("\"comment\":1e309"),
                       "\"comment\": the number 1e309 is out of range"},
        HostileProfile{
            "NodeIdOf401Digits", Replacing("\"node_id\":0", "\"node_id\":" + std::string(401, '9')),
            "\"node_id\": the number " + std::string(100, '9') + "... (401 bytes) is out of range"},
        HostileProfile{"KeyGivenTwice", WithMember("\"power\":5"), "the key \"power\" is given twice"},
        HostileProfile{"CodeGivenTwice",
                       Replacing("\"sleep_s\":2", "\"sleep_s\":{\"code\":1,\"code\":2}"),
                       "\"sleep_s\": the key \"code\" is given twice"},
        HostileProfile{"BytesAfterANul", Text() + std::string(1, '\0') + "{\"power\": 9}",
                       "a NUL byte at offset " + std::to_string(Text().size()) +
                           ": a profile is JSON text"},
        HostileProfile{"BytesAfterTheObject", Text() + "{}",
                       "not a JSON profile: parse error at line 1, column " +
                           std::to_string(Text().size() + 1) +
                           ": syntax error while parsing value - unexpected '{'; expected end of input"},
        HostileProfile{"TerminalControlsInAKey", WithMember("\"\\u001b[2J\\u009b31mred\":1"),
                       "unknown key \"\\x1B[2J\\u009B31mred\""},
        HostileProfile{"TerminalControlsInAValue", Replacing("\"standard\"", "\"\\u009b2J\\u202e\""),
                       "\"mode\": \"\\u009B2J\\u202E\"" + kModes},
        HostileProfile{"LongValueIsQuotedCutShort",
                       Replacing("\"standard\"", "\"" + std::string(300'000, 'x') + "\""),
                       "\"mode\": \"" + std::string(99, 'x') + "... (300002 bytes)" + kModes},
        UnendedString()),
    test_support::RowName<HostileProfile>);

// JSON reads -0 as a signed zero: it is the number zero, written as such.
TEST_F(CliTest, MinusZeroInAProfileIsZero) {
  // The module starts at node 5 and net 6, so reading back 0 proves that -0 was written rather
  // than the fields left untouched.
  test_support::EmulatorProcess& module = StartModule({"--node", "5", "--net", "6"});
  const std::string text = Replacing("\"node_id\":0,\"net_id\":0", "\"node_id\":-0,\"net_id\":-0");
  const CliResult r = Cli({"import", "-p", module.Name(), WriteFile("zero.json", text)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json held = ReadJson(module.Name());
  EXPECT_EQ(held["node_id"], 0);
  EXPECT_EQ(held["net_id"], 0);
}

// `path` is a function so that each row makes its own file system object inside the runtime
// directory when the test runs. `reason` is the system's error text that must end the message.
struct UnreadableProfile {
  const char* name;
  std::function<std::string(const std::string& runtime)> path;  // made in the runtime directory
  const char* reason;                                           // the system's
};

class UnreadableProfiles : public CliTest, public ::testing::WithParamInterface<UnreadableProfile> {};

TEST_P(UnreadableProfiles, EndWithStatus3AndTheSystemsReason) {
  const std::string path = GetParam().path(m_runtime);
  // Import and provision must refuse the same unreadable file in the same way; args[0] names which
  // of them failed.
  for (const Args& args :
       {Args{"import", "-p", "COM253", path}, Args{"provision", "--profile", path, "COM253"}}) {
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exitCode, kPortFailed) << args[0] << ": " << r.err.substr(0, 300);
    // A long name is cut short.
    EXPECT_TRUE(r.err.starts_with("vesk7t-cli: " + path.substr(0, 50))) << r.err.substr(0, 300);
    EXPECT_TRUE(r.err.ends_with(std::string(": cannot be read: ") + GetParam().reason + "\n"))
        << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 300u);
    EXPECT_EQ(r.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, UnreadableProfiles,
    ::testing::Values(
        UnreadableProfile{"Missing", [](const std::string& dir) { return dir + "/missing.json"; },
                          "No such file or directory"},
        UnreadableProfile{"Directory", [](const std::string& dir) { return dir; }, "Is a directory"},
        UnreadableProfile{"SymbolicLinkLoop",
                          [](const std::string& dir) {
                            const std::string a = dir + "/a.json";
                            const std::string b = dir + "/b.json";
                            // a and b point at each other, so resolving a never reaches a file and
                            // the open fails with ELOOP.
                            fs::create_symlink(b, a);
                            fs::create_symlink(a, b);
                            return a;
                          },
                          "Too many levels of symbolic links"},
        UnreadableProfile{"NameOf5000Characters",
                          [](const std::string& dir) { return dir + "/" + std::string(5000, 'p'); },
                          "File name too long"},
        // Opens, but reading it fails: nothing of this process is mapped at offset 0.
        UnreadableProfile{"ReadFails", [](const std::string&) { return std::string("/proc/self/mem"); },
                          "Input/output error"}),
    test_support::RowName<UnreadableProfile>);

// A device without end is read no further than a profile can be long.
TEST_F(CliTest, AnEndlessDeviceAsProfileIsRefusedAtTheSizeLimit) {
  // /dev/zero never reaches end of file, so the expected size message shows that reading stops at
  // the 1 MiB limit instead of waiting for EOF.
  const CliResult r = Cli({"provision", "--profile", "/dev/zero", "COM253"});
  EXPECT_EQ(r.exitCode, kInvalidValue) << r.err;
  EXPECT_EQ(r.err,
            "vesk7t-cli: /dev/zero: larger than 1 MiB: not a profile (one is a few hundred bytes)\n");
}

// Nobody ever opens the FIFO to write: the tool gives up after its 10 s.
TEST_F(CliTest, AFifoThatNothingArrivesOnIsGivenUpOn) {
  const std::string fifo = m_runtime + "/profile.fifo";
  // An open for reading of a FIFO blocks until a writer appears; this test never opens one, so
  // only the tool's own 10 s limit ends the read, with kPortFailed.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const CliResult r = Cli({"import", "-p", "COM253", fifo});
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: " + fifo + ": cannot be read: nothing arrived within 10 s\n");
}

}  // namespace
