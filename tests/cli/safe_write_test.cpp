// Writes that are safe to repeat and to undo: a module that holds the record
// already gets no write on the wire, and the record a write replaces is kept
// first, as a private profile that import puts back byte for byte.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"

namespace {

using namespace cli_test;

// How each command that writes asks for the record `DefaultProfile()` with
// power 5 on `port`; the profile comes on stdin.
struct WritingCommand {
  const char* name;
  Args args;  // "PORT" stands for the port
};

Args OnPort(Args args, const std::string& port) {
  for (std::string& arg : args) {
    if (arg == "PORT") arg = port;
  }
  return args;
}

std::string ProfileWithPower5() {
  Json profile = DefaultProfile();
  profile["power"] = 5;
  return profile.dump();
}

class SafeWriteTest : public CliTest {
 protected:
  std::string BackupDirectory() const { return m_runtime + "/state/vesk7t/backups"; }
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(BackupDirectory(), ignored)) files.push_back(entry);
    return files;
  }
};

class EachWritingCommand : public SafeWriteTest, public ::testing::WithParamInterface<WritingCommand> {};

// Run twice: the first writes, the second finds the record held and sends
// nothing but its read; --force writes all the same.
TEST_P(EachWritingCommand, WritesOnlyWhatTheModuleDoesNotHoldAlready) {
  test_support::EmulatorProcess& module = StartModule({});
  const Args args = OnPort(GetParam().args, module.Name());
  CliResult r = Cli(args, ProfileWithPower5());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(CountInModuleLog("write request"), 1U) << ModuleLog();
  EXPECT_EQ(Backups().size(), 1U);

  r = Cli(args, ProfileWithPower5());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string held = module.Name() + "  node 0  already holds this record: nothing written\n";
  EXPECT_TRUE(r.out == module.Name() + ": already holds this record: nothing written\n" ||
              r.out.starts_with(held))
      << r.out;
  EXPECT_EQ(CountInModuleLog("write request"), 1U) << "no second write: " << ModuleLog();
  EXPECT_EQ(Backups().size(), 1U) << "nothing overwritten, nothing kept";

  Args json = args;
  json.insert(json.begin() + 1, "--json");
  r = Cli(json, ProfileWithPower5());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Json result = Json::parse(r.out);
  if (result.is_array()) result = result.at(0);
  EXPECT_EQ(result["changed"], false) << r.out;
  EXPECT_EQ(result["written"], false) << r.out;
  EXPECT_FALSE(result.contains("before")) << r.out;

  Args forced = json;
  forced.insert(forced.begin() + 1, "--force");
  r = Cli(forced, ProfileWithPower5());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  result = Json::parse(r.out);
  if (result.is_array()) result = result.at(0);
  EXPECT_EQ(result["changed"], true) << r.out;
  EXPECT_EQ(result["written"], true) << r.out;
  EXPECT_EQ(result["before"], result["after"]) << r.out;
  EXPECT_EQ(CountInModuleLog("write request"), 2U) << ModuleLog();
}

INSTANTIATE_TEST_SUITE_P(
    Cli, EachWritingCommand,
    ::testing::Values(WritingCommand{"Write", {"write", "-p", "PORT", "--power", "5"}},
                      WritingCommand{"Import", {"import", "-p", "PORT", "-"}},
                      WritingCommand{"Provision", {"provision", "--profile", "-", "PORT"}}),
    test_support::RowName<WritingCommand>);

// A record with bytes outside every table is kept, in a private file, and
// import puts it back byte for byte.
TEST_F(SafeWriteTest, TheKeptRecordIsPrivateAndImportPutsItBackByteForByte) {
  test_support::EmulatorProcess& module =
      StartModule({"--freq-code", "123457", "--sf-code", "200", "--node", "777", "--power-code", "99",
                   "--breath-code", "250"});
  CliResult r = Cli({"export", "-p", module.Name()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string original = r.out;

  r = Cli({"write", "-p", module.Name(), "--power", "5", "--sf", "7", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json result = Json::parse(r.out);
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_EQ(result["backup"], backups[0].string());
  EXPECT_EQ(Json::parse(original), result["before"]);
  EXPECT_EQ(r.err, "vesk7t-cli: " + module.Name() + ": the record it held is kept in " +
                       backups[0].string() + "; to undo the write: vesk7t-cli import -p " +
                       module.Name() + " " + backups[0].string() + "\n");
  // Named by UTC time and port: 20261213T152233.481Z-COM200.json
  const std::string name = backups[0].filename().string();
  EXPECT_TRUE(name.size() == 21 + module.Name().size() + 5 && name[8] == 'T' && name[19] == 'Z' &&
              name.ends_with("-" + module.Name() + ".json"))
      << name;
  // The record as export gives it, and which module it came from.
  Json kept = Json::parse(test_support::ReadFileText(backups[0]));
  EXPECT_EQ(kept["port"], module.Name());
  EXPECT_EQ(kept["device"], fs::canonical(module.Device()).string());
  for (const char* fact : {"port", "device", "by_id", "usb_serial"}) kept.erase(fact);
  EXPECT_EQ(kept, Json::parse(original));
  struct stat status {};
  ASSERT_EQ(::stat(backups[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  ASSERT_EQ(::stat(BackupDirectory().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700U);

  r = Cli({"import", "-p", module.Name(), backups[0].string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = Cli({"export", "-p", module.Name()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, original);
  // The import replaced a record too, and kept it beside the first.
  EXPECT_EQ(Backups().size(), 2U);
}

// Where the old record cannot be kept, the module is not written. A backup
// goes to a regular file or a new name, in a directory only this user may
// change, and to nothing else: each place below is refused before the port
// is opened, so nothing at all reaches the module, and whatever lies there
// is left as it was.
//
// In the arguments and the environment: PORT, DEVICE (the port's own
// device), PROFILE (a profile file), LONE_PIPE (a FIFO without a reader),
// IDLE_PIPE (a FIFO whose reader never reads), LINKED_DIR (a link to a
// directory), OPEN_DIR (a directory anyone may write), MISSING_HOME (a home
// that is not there), IN_THE_WAY (a regular file).
struct RefusedPlace {
  const char* name;
  Args args;
  std::vector<std::string> environment;  // "NAME=value" each
  int status;
  const char* said;  // part of the message
};

class ARefusedBackupPlace : public SafeWriteTest, public ::testing::WithParamInterface<RefusedPlace> {
 protected:
  void SetUp() override {
    SafeWriteTest::SetUp();
    ASSERT_EQ(::mkfifo(Fifo().c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(ReadFifo().c_str(), 0600), 0);
    m_reader = ::open(ReadFifo().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(m_reader, 0);
    fs::create_directory(m_runtime + "/dir");
    fs::create_directory_symlink(m_runtime + "/dir", m_runtime + "/linked-dir");
    fs::create_directory(m_runtime + "/open-dir");
    ::chmod((m_runtime + "/open-dir").c_str(), 0777);
    WriteFile("in-the-way", "a file, not a directory");
  }
  void TearDown() override {
    if (m_reader >= 0) ::close(m_reader);
    SafeWriteTest::TearDown();
  }
  std::string Fifo() const { return m_runtime + "/fifo"; }
  std::string ReadFifo() const { return m_runtime + "/read-fifo"; }
  std::string Home() const { return m_runtime + "/missing-home"; }

  std::string Substituted(std::string text, const test_support::EmulatorProcess& module,
                          const std::string& profile) const {
    const std::pair<std::string, std::string> words[] = {{"IDLE_PIPE", ReadFifo()},
                                                         {"LONE_PIPE", Fifo()},
                                                         {"LINKED_DIR", m_runtime + "/linked-dir"},
                                                         {"OPEN_DIR", m_runtime + "/open-dir"},
                                                         {"PROFILE", profile},
                                                         {"DEVICE", module.Device()},
                                                         {"PORT", module.Name()},
                                                         {"IN_THE_WAY", m_runtime + "/in-the-way"},
                                                         {"MISSING_HOME", Home()}};
    for (const auto& [word, value] : words) {
      for (std::size_t at = text.find(word); at != std::string::npos;
           at = text.find(word, at + value.size())) {
        text.replace(at, word.size(), value);
      }
    }
    return text;
  }

  int m_reader = -1;
};

TEST_P(ARefusedBackupPlace, IsRefusedBeforeThePortIsOpened) {
  test_support::EmulatorProcess& module = StartModule({});
  const std::string profile = WriteFile("profile.json", ProfileWithPower5());
  Args args;
  for (const std::string& arg : GetParam().args) args.push_back(Substituted(arg, module, profile));
  std::vector<std::string> environment;
  for (const std::string& variable : GetParam().environment) {
    environment.push_back(Substituted(variable, module, profile));
  }
  const CliResult r = RunCliWithEnvironment(args, m_runtime, environment, ProfileWithPower5());
  EXPECT_EQ(r.exitCode, GetParam().status) << r.err;
  EXPECT_NE(r.err.find(Substituted(GetParam().said, module, profile)), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  // Nothing but the failure's own report, with --json.
  if (!r.out.empty()) {
    EXPECT_EQ(Json::parse(r.out)["exit_code"], GetParam().status) << r.out;
  }
  EXPECT_EQ(ModuleLog().find("port opened"), std::string::npos) << ModuleLog();
  EXPECT_EQ(test_support::ReadFileText(profile), ProfileWithPower5());
  EXPECT_FALSE(fs::exists(Home()));
  EXPECT_TRUE(fs::is_empty(m_runtime + "/dir"));
  EXPECT_TRUE(fs::is_empty(m_runtime + "/open-dir"));
  char got = 0;
  EXPECT_LE(::read(m_reader, &got, 1), 0) << "nothing went into the FIFO";
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ARefusedBackupPlace,
    ::testing::Values(
        RefusedPlace{"EmptyFileName",
                     {"write", "-p", "PORT", "--power", "5", "--backup", ""},
                     {},
                     kInvalidValue,
                     "--backup: \"\" names no file"},
        RefusedPlace{"EmptyDirectoryName",
                     {"provision", "--profile", "-", "--backup-dir", "", "PORT"},
                     {},
                     kInvalidValue,
                     "--backup-dir: \"\" names no directory"},
        RefusedPlace{"TheNullDevice",
                     {"write", "-p", "PORT", "--power", "5", "--backup", "/dev/null"},
                     {},
                     kInvalidValue,
                     "--backup: /dev/null: a character device, not a regular file"},
        RefusedPlace{"ThePortsOwnDevice",
                     {"write", "-p", "PORT", "--power", "5", "--backup", "DEVICE"},
                     {},
                     kInvalidValue,
                     "--backup: DEVICE: a character device, not a regular file"},
        RefusedPlace{"StandardOutput",
                     {"write", "-p", "PORT", "--power", "5", "--json", "--backup", "/dev/stdout"},
                     {},
                     kInvalidValue,
                     "--backup: /dev/stdout: this program's own standard output"},
        RefusedPlace{"AFifoWithoutAReader",
                     {"write", "-p", "PORT", "--power", "5", "--backup", "LONE_PIPE"},
                     {},
                     kInvalidValue,
                     "--backup: LONE_PIPE: a FIFO, not a regular file"},
        RefusedPlace{"AFifoWhoseReaderNeverReads",
                     {"import", "-p", "PORT", "--backup", "IDLE_PIPE", "-"},
                     {},
                     kInvalidValue,
                     "--backup: IDLE_PIPE: a FIFO, not a regular file"},
        RefusedPlace{"TheProfileImported",
                     {"import", "-p", "PORT", "--backup", "PROFILE", "PROFILE"},
                     {},
                     kInvalidValue,
                     "--backup: PROFILE: the profile being imported"},
        RefusedPlace{"ALinkedDirectory",
                     {"provision", "--profile", "-", "--backup-dir", "LINKED_DIR", "PORT"},
                     {},
                     kPortFailed,
                     "backup: LINKED_DIR: others could change it (it is a symbolic link)"},
        RefusedPlace{"ADirectoryOthersMayWrite",
                     {"provision", "--profile", "-", "--backup-dir", "OPEN_DIR", "PORT"},
                     {},
                     kPortFailed,
                     "backup: OPEN_DIR: others could change it (others may write to it)"},
        RefusedPlace{"AMissingHome",
                     {"write", "-p", "PORT", "--power", "5"},
                     {"XDG_STATE_HOME=", "HOME=MISSING_HOME"},
                     kPortFailed,
                     "backup: MISSING_HOME: No such file or directory"},
        RefusedPlace{"DefaultPlaceUnderAFile",
                     {"write", "-p", "PORT", "--power", "5"},
                     {"XDG_STATE_HOME=IN_THE_WAY"},
                     kPortFailed,
                     "Not a directory"},
        RefusedPlace{"BackupInAMissingDirectory",
                     {"import", "-p", "PORT", "--backup", "IN_THE_WAY/../nowhere/kept.json", "-"},
                     {},
                     kPortFailed,
                     "kept.json"},
        RefusedPlace{"BackupDirectoryIsAFile",
                     {"provision", "--profile", "-", "--backup-dir", "IN_THE_WAY", "PORT"},
                     {},
                     kPortFailed,
                     "backup: IN_THE_WAY: not a directory"},
        RefusedPlace{"ARelativeHome",
                     {"write", "-p", "PORT", "--power", "5"},
                     {"XDG_STATE_HOME=", "HOME=relative/home"},
                     kPortFailed,
                     "HOME is relative (relative/home)"}),
    test_support::RowName<RefusedPlace>);

// A backup is this user's alone, also where --backup names a file that is
// there already, or a link planted to one that others may read.
TEST_F(SafeWriteTest, ABackupIsPrivateWhateverWasAtItsName) {
  test_support::EmulatorProcess& module = StartModule({});
  const std::string existing = WriteFile("existing.json", "{}");
  const std::string target = WriteFile("target.json", "{}");
  fs::create_symlink(target, m_runtime + "/planted.json");
  for (const std::string& file : {existing, target}) ::chmod(file.c_str(), 0644);
  // The second write finds the first one's power.
  const std::pair<std::string, int> writes[] = {{existing, 7}, {m_runtime + "/planted.json", 5}};
  for (const auto& [backup, power] : writes) {
    const CliResult r =
        Cli({"write", "-p", module.Name(), "--power", "5", "--force", "--backup", backup});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat status {};
    ASSERT_EQ(::stat(backup.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600U) << backup;
    EXPECT_EQ(Json::parse(test_support::ReadFileText(backup))["power"], power);
  }
}

// However the port is typed, its backups are named after the module's port,
// and each says which device and adapter the record came from.
TEST_F(SafeWriteTest, ABackupNamesItsPortOneWayAndSaysWhereItCameFrom) {
  test_support::EmulatorProcess& module = StartModule({});
  const std::string number = module.Name().substr(3);
  for (const std::string& port : {number, "com" + number, module.Name()}) {
    const CliResult r = Cli({"write", "-p", port, "--power", "5", "--force"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 3U);
  for (const fs::path& backup : backups) {
    const std::string name = backup.filename().string();
    EXPECT_TRUE(name.ends_with("-" + module.Name() + ".json") ||
                name.find("-" + module.Name() + "-") != std::string::npos)
        << name;
    const Json kept = Json::parse(test_support::ReadFileText(backup));
    EXPECT_EQ(kept["port"], module.Name()) << kept.dump();
    EXPECT_EQ(kept["device"], fs::canonical(module.Device()).string()) << kept.dump();
  }
}

// A port reached by a long path still gets its backup: the name is cut to
// what a file system takes, and what was cut is kept as a short hash.
TEST_F(SafeWriteTest, ALongPortPathGivesABackupNameAFileSystemTakes) {
  test_support::EmulatorProcess& module = StartModule({});
  const std::string port = m_runtime + "/" + std::string(200, 'p') + "-" + std::string(39, 'q');
  fs::create_symlink(module.Device(), port);
  const CliResult r = Cli({"write", "-p", port, "--power", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<fs::path> backups = Backups();
  ASSERT_EQ(backups.size(), 1U);
  const std::string name = backups[0].filename().string();
  EXPECT_LE(name.size(), 100U) << name;
  EXPECT_TRUE(name.ends_with(".json")) << name;
  EXPECT_NE(name.find("ppppp"), std::string::npos) << name;
}

TEST_F(SafeWriteTest, NoBackupWritesWithoutKeepingAnything) {
  test_support::EmulatorProcess& module = StartModule({});
  const CliResult r = Cli({"write", "-p", module.Name(), "--power", "5", "--no-backup"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(m_runtime + "/state"));
}

// A dry run reads each module and says what would change; nothing else is
// sent and nothing is kept.
TEST_F(SafeWriteTest, DryRunsOfImportAndProvisionSendNothingButTheRead) {
  test_support::EmulatorProcess& module = StartModule({});
  CliResult r = Cli({"import", "-p", module.Name(), "--dry-run", "-"}, ProfileWithPower5());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("power: 7 -> 5\nrequest: AF AF ")) << r.out;

  r = Cli({"provision", "--profile", "-", "--dry-run", "--json", module.Name()}, ProfileWithPower5());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json result = Json::parse(r.out).at(0);
  EXPECT_EQ(result["changed"], true);
  EXPECT_EQ(result["written"], false);
  EXPECT_EQ(result["verified"], false);
  EXPECT_EQ(result["changes"].dump(), R"([{"parameter":"power","from":7,"to":5}])");
  EXPECT_EQ(result["after"]["power"], 5);

  r = Cli({"provision", "--profile", "-", "--dry-run", module.Name()}, ProfileWithPower5());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, module.Name() +
                       "  node 0  would be written: power\n1 of 1 modules read, 1 would be written\n");

  EXPECT_EQ(CountInModuleLog("write request"), 0U) << ModuleLog();
  EXPECT_EQ(CountInModuleLog("read request"), 3U) << ModuleLog();
  EXPECT_FALSE(fs::exists(m_runtime + "/state"));
}

}  // namespace
