// vesk7t-cli when something fails, and input as people type it: with --json
// one object on stdout at whichever step it fails, a hint where the module
// may sit at another rate, a rate the PC side cannot use refused before the
// port is opened, names and values in any case, mistyped names answered
// with the name meant, and the environment's defaults for the line.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "frames/default_settings.h"
#include "frames/frame_layout.h"
#include "frames/frames.h"
#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace cli_test;
using test_support::AnswerAsTheModule;
using test_support::Failing;
using test_support::FailsAt;
using test_support::FarEnd;

// "PORT" stands for the line's name.
Args OnPort(Args args, const std::string& port) {
  // Every occurrence inside every word is replaced, not only whole words, so an expected message
  // such as "PORT: no answer within 200 ms" becomes "COM254: no answer within 200 ms". The search
  // resumes where the replacement begins.
  for (std::string& a : args) {
    for (std::size_t at = a.find("PORT"); at != std::string::npos; at = a.find("PORT", at)) {
      a.replace(at, 4, port);
    }
  }
  // The list is taken by value, so the caller's table row keeps its placeholders and only the copy
  // is returned.
  return args;
}

// A module that answers the first request (the read) and then nothing.
void SilentAfterTheRead(FarEnd& far) {
  // The record this module answers with is the encoded default settings.
  Payload held = EncodePayload(kDefaultSettings);
  bool answered = false;
  far.ForEachRequest([&](const Frame& request) {
    // Only the first request, the read, is answered. Every later one, the write included, gets
    // nothing, so the CLI waits in vain for the write's echo.
    if (answered) return;
    // The answer goes out before the flag is set, so the first request is always answered.
    far.Send(AnswerAsTheModule(request, held));
    answered = true;
  });
}

// A module that takes the write and answers it, then falls silent.
void SilentAfterTheWrite(FarEnd& far) {
  // The record this module answers with is the encoded default settings.
  Payload held = EncodePayload(kDefaultSettings);
  bool written = false;
  far.ForEachRequest([&](const Frame& request) {
    // Requests up to and including the write are answered. Those after it, such as the read-back,
    // get nothing.
    if (written) return;
    far.Send(AnswerAsTheModule(request, held));
    // The flag is set only after the answer was sent and only when the request's command byte is
    // the write command. Reads before the write leave it false, and the write itself still gets
    // its echo.
    written = request[frames::kOffsetCommand] == frames::kCommandWrite;
  });
}

// A script that does nothing, so the line behind the port stays silent to every request.
void NeverAnswers(FarEnd&) {}

// One row of the table below: how to run the CLI with --json and what the single object on stdout
// must then hold.
struct FailedStep {
  const char* name;
  std::function<void(FarEnd&)> script;  // the line behind PORT; none: no line
  Args args;
  // This is checked twice: as the process's exit status and as the object's "exit_code".
  int exitCode;
  // This must equal the object's "step" exactly.
  std::string step;
  std::string message;               // in part
  std::vector<std::string> learned;  // keys beyond the four
};

// Lets googletest print only the row's name when a case fails, rather than the struct with its
// std::function.
void PrintTo(const FailedStep& c, std::ostream* out) { *out << c.name; }

class JsonOnFailure : public CliTest, public ::testing::WithParamInterface<FailedStep> {};

// Exactly one object on stdout, its message stderr's line, with what was
// learned before the failure.
TEST_P(JsonOnFailure, IsOneObjectNamingTheStep) {
  const FailedStep& c = GetParam();
  // Rows without a script keep COM254, a name with no line behind it. Those rows fail at opening
  // or earlier.
  std::string port = "COM254";
  if (c.script) port = StartScriptedLine(c.script).Name();
  // Each row gets a profile: the default profile with power set to 5. It is used only by rows that
  // give "PROFILE".
  const std::string profile = WriteFile("power5.json", [] {
    Json p = DefaultProfile();
    p["power"] = 5;
    return p.dump();
  }());
  // PORT is replaced inside any word, but PROFILE below only as a whole word.
  Args args = OnPort(c.args, port);
  for (std::string& a : args) {
    if (a == "PROFILE") a = profile;
  }
  const CliResult r = Cli(args);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  Json result;
  // The whole of stdout must parse as one JSON value. The ASSERT stops the test here, so the at()
  // calls below never run on an unparsed result.
  ASSERT_NO_THROW(result = Json::parse(r.out)) << r.out;
  ASSERT_TRUE(result.is_object()) << r.out;
  // The object's exit code and the process's exit status must agree.
  EXPECT_EQ(result.at("exit_code"), c.exitCode);
  // monitor prints JSON Lines, its failure as one of them.
  if (c.args.front() == "monitor") {
    // For monitor, stdout must be exactly the object's compact dump and one newline: a single line
    // and nothing else.
    EXPECT_EQ(r.out, result.dump() + "\n");
  }
  // The status text is derived from the expected exit code through cli::StatusReason, so it
  // matches the code by construction.
  EXPECT_EQ(result.at("status"),
            std::string(cli::StatusReason(static_cast<cli::ExitStatus>(c.exitCode))));
  EXPECT_EQ(result.at("step"), c.step) << r.out;
  const std::string message = result.at("message").get<std::string>();
  // The message must be one line; the two-line port path row depends on this.
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  // The expected fragment goes through OnPort as well, so "cannot open the port: PORT" is looked
  // for with the port actually used.
  EXPECT_NE(message.find(OnPort({c.message}, port).front()), std::string::npos) << message;
  // With the lines WithoutKeptLines leaves out, stderr must be exactly the prefix and the same
  // message. JSON and stderr therefore carry one text.
  EXPECT_EQ(WithoutKeptLines(r.err), "vesk7t-cli: " + message + "\n");
  // Each listed key must be present. An unlisted key is not checked for absence, except "written"
  // just below.
  for (const std::string& key : c.learned) EXPECT_TRUE(result.contains(key)) << key << ": " << r.out;
  // "written" only once a write went out.
  if (std::find(c.learned.begin(), c.learned.end(), "written") == c.learned.end()) {
    EXPECT_FALSE(result.contains("written")) << r.out;
  }
}

// Rows run in the order the CLI takes its steps: checking the options, reading the profile,
// keeping the backup, opening, reading, the write's echo, the read-back. Rows failing before the
// port opens learn nothing. Opening and later steps add "port" and "device", reads add "before",
// and a write adds "written". In the two-line path row, the line break comes back escaped as \x0A.
// Import rows list "backup" and leave port and device unchecked.
INSTANTIATE_TEST_SUITE_P(
    Cli, JsonOnFailure,
    ::testing::Values(
        FailedStep{"MistypedCommand",
                   nullptr,
                   {"wirte", "-p", "PORT", "--json"},
                   kUsage,
                   "checking the options",
                   "unknown command 'wirte': did you mean 'write'?",
                   {}},
        FailedStep{"RateThePcSideCannotUse",
                   nullptr,
                   {"read", "-p", "PORT", "-b", "57601", "--json"},
                   kInvalidValue,
                   "checking the options",
                   "57600",
                   {}},
        FailedStep{"ProfileMissing",
                   nullptr,
                   {"import", "-p", "PORT", "/nonexistent.json", "--json"},
                   kPortFailed,
                   "reading the profile",
                   "/nonexistent.json",
                   {}},
        FailedStep{"ProvisionProfileMissing",
                   nullptr,
                   {"provision", "--profile", "/nonexistent.json", "--json", "PORT"},
                   kPortFailed,
                   "reading the profile",
                   "/nonexistent.json",
                   {}},
        FailedStep{"BackupCannotBeKept",
                   nullptr,
                   {"write", "-p", "PORT", "--power", "5", "--backup", "/nonexistent/kept.json", "--json"},
                   kPortFailed,
                   "keeping the backup",
                   "/nonexistent/kept.json",
                   {}},
        FailedStep{"NoSuchPort",
                   nullptr,
                   {"read", "-p", "PORT", "--json"},
                   kPortFailed,
                   "opening",
                   "cannot open the port: PORT",
                   {"port", "device"}},
        FailedStep{"ExportNoSuchPort",
                   nullptr,
                   {"export", "-p", "PORT", "--json"},
                   kPortFailed,
                   "opening",
                   "cannot open the port: PORT",
                   {"port", "device"}},
        FailedStep{"MonitorNoFrames",
                   nullptr,
                   {"monitor", "-p", "PORT", "--count", "0", "--json"},
                   kInvalidValue,
                   "checking the options",
                   "--count: \"0\" is not allowed",
                   {}},
        FailedStep{"MonitorNoSuchPort",
                   nullptr,
                   {"monitor", "-p", "PORT", "--json"},
                   kPortFailed,
                   "opening",
                   "cannot open the port: PORT",
                   {"port", "device"}},
        // A path may hold a line break; the message stays one line.
        FailedStep{"PortPathOfTwoLines",
                   nullptr,
                   {"read", "-p", "/nonexistent\nport", "--json"},
                   kPortFailed,
                   "opening",
                   "cannot open the port: /nonexistent\\x0Aport",
                   {"port", "device"}},
        FailedStep{"NoAnswerToTheRead",
                   NeverAnswers,
                   {"read", "-p", "PORT", "--timeout", "200", "--json"},
                   kNoAnswer,
                   "reading",
                   "PORT: no answer within 200 ms",
                   {"port", "device"}},
        FailedStep{"NoEcho",
                   SilentAfterTheRead,
                   {"write", "-p", "PORT", "--power", "5", "--timeout", "200", "--no-backup", "--json"},
                   kNoAnswer,
                   "waiting for the write's echo",
                   "PORT: the write was sent, but no answer within 200 ms",
                   {"port", "device", "before", "written"}},
        FailedStep{"NoEchoToAnImport",
                   SilentAfterTheRead,
                   {"import", "-p", "PORT", "PROFILE", "--timeout", "200", "--json"},
                   kNoAnswer,
                   "waiting for the write's echo",
                   "PORT: the write was sent",
                   {"before", "backup", "written"}},
        FailedStep{"HangUpAfterTheWrite",
                   FailsAt(frames::kCommandWrite, Failing::kHangUp),
                   {"write", "-p", "PORT", "--power", "5", "--timeout", "20000", "--no-backup", "--json"},
                   kPortFailed,
                   "waiting for the write's echo",
                   "PORT: the write was sent, but the device hung up: the module may hold the new record",
                   {"port", "device", "before", "written"}},
        FailedStep{"HangUpAfterTheWriteOfAnImport",
                   FailsAt(frames::kCommandWrite, Failing::kHangUp),
                   {"import", "-p", "PORT", "PROFILE", "--timeout", "20000", "--json"},
                   kPortFailed,
                   "waiting for the write's echo",
                   "PORT: the write was sent, but the device hung up",
                   {"before", "backup", "written"}},
        FailedStep{"HangUpBeforeTheReadBack",
                   FailsAt(frames::kCommandWrite, Failing::kHangUp, true),
                   {"write", "-p", "PORT", "--power", "5", "--timeout", "20000", "--no-backup", "--json"},
                   kPortFailed,
                   "reading back",
                   "PORT: written (the echo matched), but the line hung up before the read-back",
                   {"port", "device", "before", "written"}},
        FailedStep{"NoReadBack",
                   SilentAfterTheWrite,
                   {"write", "-p", "PORT", "--power", "5", "--timeout", "200", "--no-backup", "--json"},
                   kNoAnswer,
                   "reading back",
                   "PORT: written (the echo matched), but the read-back",
                   {"port", "device", "before", "written"}}),
    test_support::RowName<FailedStep>);

// Without --json stdout stays empty on failure, as before.
TEST_F(CliTest, WithoutJsonAFailurePrintsNothingOnStdout) {
  // Without --json a failure still exits with kPortFailed, but stdout must stay empty.
  const CliResult r = Cli({"read", "-p", "COM254"});
  EXPECT_EQ(r.exitCode, kPortFailed);
  EXPECT_EQ(r.out, "");
}

// Exit statuses of the child below that say the test could not be set up.
constexpr int kCannotBecomeNobody = 126;
// RunAsNobody also returns this status itself, with no child, when it cannot prepare a runnable
// copy. The test then skips instead of failing.
constexpr int kNobodyCannotRunIt = 125;

// The CLI run as user nobody (uid 65534), with no group; its stderr and
// exit status. Only root can do that. The build tree may lie where nobody
// cannot enter (a clone in a 0700 directory), so nobody runs a copy of the
// program from a directory of its own that anyone may pass through.
CliResult RunAsNobody(const Args& args, const std::string& errFile) {
  // The scratch directory holds the copy of the CLI that nobody runs.
  test_support::ScratchDirectory reachable("as-nobody");
  const std::string program = reachable.Path() + "/vesk7t-cli";
  std::error_code copyError;
  // 0711 lets others pass through the directory without listing it, and 0755 lets anyone read and
  // run the copy. The error_code form of copy_file returns false instead of throwing. Any failure
  // here is reported as kNobodyCannotRunIt.
  if (!reachable.ok() || ::chmod(reachable.Path().c_str(), 0711) != 0 ||
      !std::filesystem::copy_file(VESK7T_CLI_PATH, program, copyError) ||
      ::chmod(program.c_str(), 0755) != 0) {
    CliResult unrunnable;
    unrunnable.exitCode = kNobodyCannotRunIt;
    return unrunnable;
  }
  // argv[0] is the copy's path, followed by the test's arguments.
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into the strings of words, which must stay alive until execv; both live
  // through the whole call.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // In the child, stderr goes to errFile. The file is opened while still root, before the
    // identity is dropped.
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(kCannotBecomeNobody);
    // The order matters. Supplementary groups are cleared and the gid changed first, because after
    // setuid(65534) the process may no longer change either. With no groups left, nobody cannot
    // reach the device through dialout.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
      ::_exit(kCannotBecomeNobody);
    }
    // The temporary directory's own path may be closed to nobody too.
    if (::access(argv[0], X_OK) != 0) ::_exit(kNobodyCannotRunIt);
    ::execv(argv[0], argv.data());
    ::_exit(kNobodyCannotRunIt);
  }
  // If fork or waitpid fails, or the child ends by a signal, the exit code is not set here and
  // keeps CliResult's own value.
  CliResult result;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  // errFile is read whatever happened, so a failed run still shows what the child wrote.
  result.err = test_support::ReadFileText(errFile);
  return result;
}

// A port its group may use, refused to a user outside that group: the
// message names the group and the fix, as `ports` does.
TEST_F(CliTest, APortRefusedForItsPermissionsNamesTheGroupAndTheFix) {
  // Only root can change to another user, so other runs skip.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the tool as another user";
  const group* dialout = ::getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
  // The scripted line's device is given to root and group dialout with mode 0660, so user nobody,
  // with no groups, is refused on open.
  const std::string device = StartScriptedLine(NeverAnswers).Device();
  ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
  const CliResult r = RunAsNobody({"read", "-p", device}, m_runtime + "/nobody.err");
  // This status means the copy could not be prepared or could not be run as nobody, so the test
  // skips.
  if (r.exitCode == kNobodyCannotRunIt) {
    GTEST_SKIP() << "no directory that user nobody may run a program from (the temporary "
                    "directory's path is closed to it, or mounted noexec)";
  }
  // This status means setgroups, setgid or setuid failed in the child, or errFile could not be
  // opened.
  ASSERT_NE(r.exitCode, kCannotBecomeNobody) << "could not become user nobody";
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  EXPECT_NE(r.err.find("cannot open the port: " + device), std::string::npos) << r.err;
  // The message must name the device, its group, the user and the fix in exactly these words.
  EXPECT_NE(r.err.find(device + " belongs to group dialout, and user nobody is not in it. Fix: sudo "
                                "usermod -aG dialout $USER, then log in again."),
            std::string::npos)
      << r.err;
}

// "No answer" hints at --detect whatever chose the rate, and names what did;
// not after --detect, whose search chose it.
struct NoAnswerCase {
  const char* name;
  Args args;
  // Entries in the form "NAME=value" for the CLI's environment.
  std::vector<std::string> environment;
  // This must directly follow "no answer within 200 ms" on stderr.
  std::string hint;
};
void PrintTo(const NoAnswerCase& c, std::ostream* out) { *out << c.name; }

class NoAnswerHint : public CliTest, public ::testing::WithParamInterface<NoAnswerCase> {};

TEST_P(NoAnswerHint, NamesWhatChoseTheRate) {
  const std::string port = StartScriptedLine(NeverAnswers).Name();
  // Each row's arguments are added after a fixed read with a 200 ms timeout, on a line that never
  // answers.
  Args args = {"read", "-p", port, "--timeout", "200"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const CliResult r = RunCliWithEnvironment(args, m_runtime, GetParam().environment);
  EXPECT_EQ(r.exitCode, kNoAnswer) << r.err;
  // stderr must match exactly, hint included, so the hint names both the rate and what chose it.
  EXPECT_EQ(r.err, "vesk7t-cli: " + port + ": no answer within 200 ms" + GetParam().hint + "\n");
}

// Only -b/--baud or VESK7T_BAUD changes what the hint names. Giving --parity alone still reports
// 9600 as the default.
INSTANTIATE_TEST_SUITE_P(
    Cli, NoAnswerHint,
    ::testing::Values(
        NoAnswerCase{"Default", {}, {}, "; 9600 Bd (the default): is the module at another baud rate? try --detect"},
        NoAnswerCase{"ParityGiven",
                     {"--parity", "even"},
                     {},
                     "; 9600 Bd (the default): is the module at another baud rate? try --detect"},
        NoAnswerCase{"RateGiven",
                     {"-b", "19200"},
                     {},
                     "; 19200 Bd (from -b/--baud): is the module at another baud rate? try --detect"},
        NoAnswerCase{"RateFromTheEnvironment",
                     {},
                     {"VESK7T_BAUD=9600"},
                     "; 9600 Bd (from VESK7T_BAUD): is the module at another baud rate? try --detect"}),
    test_support::RowName<NoAnswerCase>);

// Names and values as people type them all reach the module.
struct TypedCase {
  const char* name;
  Args args;  // PORT: the module's COM name; NUMBER: its number
};
void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

class TypedAsPeopleType : public CliTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedAsPeopleType, ReachesTheModule) {
  test_support::EmulatorProcess& module = StartModule({});
  // Dropping the name's first three characters leaves the number: "COM7" gives "7", then "com7"
  // and "Com7" below.
  const std::string number = module.Name().substr(3);
  Args args = GetParam().args;
  for (std::string& a : args) {
    // The placeholders are replaced only when they are a whole word.
    if (a == "lower") a = "com" + number;
    if (a == "Mixed") a = "Com" + number;
    if (a == "PORT") a = module.Name();
  }
  const CliResult r = Cli(args);
  // Each spelling must reach the module, with exit status 0 as the only proof.
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, TypedAsPeopleType,
    ::testing::Values(TypedCase{"PortInSmallLetters", {"read", "-p", "lower"}},
                      TypedCase{"PortInMixedCase", {"read", "-p", "Mixed"}},
                      TypedCase{"ParityInCapitals", {"read", "-p", "PORT", "--parity", "None"}},
                      TypedCase{"ModeInCapitals",
                                {"write", "-p", "PORT", "--mode", "Central", "--no-backup"}},
                      TypedCase{"OptionsBeforeTheCommand", {"-p", "PORT", "--timeout", "500", "read"}},
                      TypedCase{"JsonBeforeTheCommand", {"--json", "read", "-p", "PORT"}}),
    test_support::RowName<TypedCase>);

TEST_F(CliTest, ABareDeviceNameIsADeviceOfDev) {
  // ttyVESKNONE0 has no slash, so it is taken as a name under /dev. The port cannot be opened, yet
  // the object still reports the device it tried.
  const CliResult r = Cli({"read", "-p", "ttyVESKNONE0", "--json"});
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  EXPECT_EQ(Json::parse(r.out).at("device"), "/dev/ttyVESKNONE0") << r.out;
  // stderr must name the full path too.
  EXPECT_NE(r.err.find("/dev/ttyVESKNONE0"), std::string::npos) << r.err;
}

// A mistyped name gets the name meant; one too far from any gets the help.
struct MistypedCase {
  const char* name;
  Args args;
  std::string err;
};
void PrintTo(const MistypedCase& c, std::ostream* out) { *out << c.name; }

class Mistyped : public CliTest, public ::testing::WithParamInterface<MistypedCase> {};

TEST_P(Mistyped, NamesWhatWasMeant) {
  // No row gives --json, so a usage error leaves stdout empty and stderr holds exactly the one
  // line.
  const CliResult r = Cli(GetParam().args);
  EXPECT_EQ(r.exitCode, kUsage);
  EXPECT_EQ(r.err, "vesk7t-cli: " + GetParam().err + "\n");
  EXPECT_EQ(r.out, "");
}

// Close names get the name meant; "frobnicate" is too far and gets a pointer to the help.
// "--timout=300" is answered without its value. "-power" is taken as a mistyped long option. "-V"
// points to the one long option starting with V.
INSTANTIATE_TEST_SUITE_P(
    Cli, Mistyped,
    ::testing::Values(MistypedCase{"Command",
                                   {"wirte", "-p", "COM5", "--power", "5"},
                                   "unknown command 'wirte': did you mean 'write'?"},
                      MistypedCase{"CommandAfterOptions",
                                   {"-p", "COM5", "raed"},
                                   "unknown command 'raed': did you mean 'read'?"},
                      MistypedCase{"CommandFarFromAny",
                                   {"frobnicate"},
                                   "unknown command 'frobnicate' (the commands: see vesk7t-cli --help)"},
                      MistypedCase{"Option",
                                   {"write", "-p", "COM5", "--powr", "5"},
                                   "write: unknown option '--powr': did you mean '--power'?"},
                      MistypedCase{"HelpOfNoSuchCommand",
                                   {"help", "wirte"},
                                   "unknown command 'wirte': did you mean 'write'?"},
                      // A usage error points to the help of the command it is in.
                      MistypedCase{"RequiredOptionLeftOut",
                                   {"write", "--power", "5"},
                                   "--port is required (see vesk7t-cli write --help)"},
                      MistypedCase{"OptionWithItsValue",
                                   {"read", "-p", "COM5", "--timout=300"},
                                   "read: unknown option '--timout': did you mean '--timeout'?"},
                      // CLI11 would read it as -p with "ower" attached.
                      MistypedCase{"LongOptionWithOneDash",
                                   {"write", "-p", "COM5", "-power", "5"},
                                   "write: unknown option '-power': did you mean '--power'?"},
                      MistypedCase{"UnknownShortOption",
                                   {"read", "-x"},
                                   "read: unknown option '-x' (see vesk7t-cli read --help)"},
                      MistypedCase{"ShortOptionForTheOneLongOfItsLetter",
                                   {"-V"},
                                   "unknown option '-V': did you mean '--version'?"}),
    test_support::RowName<MistypedCase>);

// A value out of its range is an invalid value, the range said in words,
// and the port named by whatever gave it.
struct RefusedCase {
  const char* name;
  Args args;
  std::vector<std::string> environment;
  std::string err;
};
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class Refused : public CliTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, AsAnInvalidValueNamingWhatGaveIt) {
  // The environment is passed in, so port values may come from VESK7T_PORT.
  const CliResult r = RunCliWithEnvironment(GetParam().args, m_runtime, GetParam().environment);
  EXPECT_EQ(r.exitCode, kInvalidValue) << r.err;
  // stderr must be exactly the one line with the range in words. stdout stays empty.
  EXPECT_EQ(r.err, "vesk7t-cli: " + GetParam().err + "\n");
  EXPECT_EQ(r.out, "");
}

// A non-number such as "soon" gets the same range text as 70000. A refused port names what gave
// it: VESK7T_PORT, -p/--port, or PORT for provision's positional ports. A valid VESK7T_PORT does
// not hide a bad -p.
INSTANTIATE_TEST_SUITE_P(
    Cli, Refused,
    ::testing::Values(
        RefusedCase{"NoFrames",
                    {"monitor", "-p", "COM5", "--count", "0"},
                    {},
                    "--count: \"0\" is not allowed: give a whole number from 1 to 4294967295"},
        RefusedCase{"NoTime",
                    {"monitor", "-p", "COM5", "--duration", "0"},
                    {},
                    "--duration: \"0\" is not allowed: give milliseconds from 1 to 604800000"},
        RefusedCase{"MarginTooLong",
                    {"detect", "-p", "COM5", "--margin", "70000"},
                    {},
                    "--margin: \"70000\" is not allowed: give milliseconds from 0 to 60000"},
        RefusedCase{"MarginNotANumber",
                    {"read", "-p", "COM5", "--detect", "--margin", "soon"},
                    {},
                    "--margin: \"soon\" is not allowed: give milliseconds from 0 to 60000"},
        RefusedCase{"PortOfTheVariable",
                    {"read"},
                    {"VESK7T_PORT=COM0"},
                    "VESK7T_PORT: \"COM0\" is no port: give COM1 to COM255, a number from 1 to 255, "
                    "or a device path such as /dev/ttyUSB0"},
        RefusedCase{"PortOfTheVariableToDetect",
                    {"detect"},
                    {"VESK7T_PORT=COM0"},
                    "VESK7T_PORT: \"COM0\" is no port: give COM1 to COM255, a number from 1 to 255, "
                    "or a device path such as /dev/ttyUSB0"},
        RefusedCase{"PortOptionBesideTheVariable",
                    {"monitor", "-p", "COM0"},
                    {"VESK7T_PORT=COM5"},
                    "-p/--port: \"COM0\" is no port: give COM1 to COM255, a number from 1 to 255, "
                    "or a device path such as /dev/ttyUSB0"},
        RefusedCase{"PortOfProvision",
                    {"provision", "--profile", "-", "COM5", "COM0"},
                    {},
                    "PORT: \"COM0\" is no port: give COM1 to COM255, a number from 1 to 255, "
                    "or a device path such as /dev/ttyUSB0"}),
    test_support::RowName<RefusedCase>);

// VESK7T_PORT, VESK7T_BAUD and VESK7T_PARITY stand in for options not
// given; an option given wins.
struct EnvironmentCase {
  const char* name;
  Args args;                             // PORT: the module's name
  std::vector<std::string> environment;  // "@": the module's name
  int exitCode;
  std::string err;  // in part; "" when it works
};
void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class EnvironmentDefaults : public CliTest, public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(EnvironmentDefaults, StandInForOptionsNotGiven) {
  // The module runs at 57600, which no default reaches. Each working row must therefore get 57600
  // from VESK7T_BAUD, -b, or --detect.
  test_support::EmulatorProcess& module = StartModule({"--module-baud", "57600"}, true);
  std::vector<std::string> environment = GetParam().environment;
  for (std::string& v : environment) {
    // "VESK7T_PORT=@" drops its "@" and gets the module's name, e.g. "VESK7T_PORT=COM7".
    if (v.ends_with("=@")) v = v.substr(0, v.size() - 1) + module.Name();
  }
  const CliResult r =
      RunCliWithEnvironment(OnPort(GetParam().args, module.Name()), m_runtime, environment);
  EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
  // A working row must print 57600 somewhere on stdout; a failing row must show its fragment on
  // stderr.
  if (GetParam().err.empty()) {
    EXPECT_NE(r.out.find("57600"), std::string::npos) << r.out;
  } else {
    EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
  }
}

// Where an option wins, the variable beside it would fail on its own: COM254 has no module, 57601
// is refused, and even parity does not fit. --detect finds 57600 despite 1200 and odd in the
// environment. VESK7T_BAUD=9600 reaches no module and is named in the hint.
INSTANTIATE_TEST_SUITE_P(
    Cli, EnvironmentDefaults,
    ::testing::Values(
        EnvironmentCase{"PortAndRate", {"read"}, {"VESK7T_PORT=@", "VESK7T_BAUD=57600"}, 0, ""},
        EnvironmentCase{
            "PortOptionWins", {"read", "-p", "PORT"}, {"VESK7T_PORT=COM254", "VESK7T_BAUD=57600"}, 0, ""},
        EnvironmentCase{
            "RateOptionWins", {"read", "-p", "PORT", "-b", "57600"}, {"VESK7T_BAUD=57601"}, 0, ""},
        EnvironmentCase{"ParityOptionWins",
                        {"read", "-p", "PORT", "-b", "57600", "--parity", "none"},
                        {"VESK7T_PARITY=even"},
                        0,
                        ""},
        EnvironmentCase{
            "ParityInAnyCase", {"read", "-p", "PORT", "-b", "57600"}, {"VESK7T_PARITY=NONE"}, 0, ""},
        EnvironmentCase{"DetectIgnoresTheLineDefaults",
                        {"read", "-p", "PORT", "--detect"},
                        {"VESK7T_BAUD=1200", "VESK7T_PARITY=odd"},
                        0,
                        ""},
        EnvironmentCase{"BadRateNamesTheVariable",
                        {"read", "-p", "PORT"},
                        {"VESK7T_BAUD=57601"},
                        kInvalidValue,
                        "VESK7T_BAUD: \"57601\" is not a rate the PC side can use"},
        EnvironmentCase{"RateNotThere",
                        {"read", "-p", "PORT", "--timeout", "200"},
                        {"VESK7T_BAUD=9600"},
                        kNoAnswer,
                        "no answer within 200 ms; 9600 Bd (from VESK7T_BAUD): is the module at "
                        "another baud rate? try --detect\n"}),
    test_support::RowName<EnvironmentCase>);

// Every command that opens a port at a rate says, at each option, where its
// default comes from (wherever the help's lines break).
TEST_F(CliTest, HelpNamesTheEnvironmentDefaults) {
  // These five commands are checked; each one opens a port at a rate.
  for (const char* command : {"read", "write", "export", "import", "monitor"}) {
    CliResult r = Cli({command, "--help"});
    // Help text wraps, so line breaks become spaces. Then runs of spaces shrink to one, and
    // "default\n      $VESK7T_PORT" becomes "default $VESK7T_PORT".
    std::ranges::replace(r.out, '\n', ' ');
    r.out.erase(std::unique(r.out.begin(), r.out.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                r.out.end());
    // Each of the three variables must be named as a default in each command's help.
    for (const char* name : {"default $VESK7T_PORT", "default $VESK7T_BAUD", "default $VESK7T_PARITY"}) {
      EXPECT_NE(r.out.find(name), std::string::npos) << command << ": " << name;
    }
  }
}

}  // namespace
