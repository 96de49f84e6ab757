// Writes that are safe to repeat and to undo: a module that holds the record
// already gets no write on the wire, and the record a write replaces is kept
// first, as a private profile that import puts back byte for byte.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
                       backups[0].string() + "\n");
  // Named by UTC time and port: 20261213T152233.481Z-COM200.json
  const std::string name = backups[0].filename().string();
  EXPECT_TRUE(name.size() == 21 + module.Name().size() + 5 && name[8] == 'T' && name[19] == 'Z' &&
              name.ends_with("-" + module.Name() + ".json"))
      << name;
  EXPECT_EQ(test_support::ReadFileText(backups[0]), original);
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

// Where the old record cannot be kept, the module is not written: refused
// before the port is opened, so nothing at all reaches the module.
struct UnkeepablePlace {
  const char* name;
  Args args;                  // "PORT" for the port, "FILE" for a regular file in the way
  bool stateIsAFile = false;  // the default place lies under a regular file
  const char* said;           // part of the message
};

class AnUnkeepableBackup : public SafeWriteTest, public ::testing::WithParamInterface<UnkeepablePlace> {};

TEST_P(AnUnkeepableBackup, StopsTheWriteBeforeAnythingIsSent) {
  test_support::EmulatorProcess& module = StartModule({});
  const std::string file = WriteFile("in-the-way", "a file, not a directory");
  if (GetParam().stateIsAFile) WriteFile("state", "a file, not a directory");
  Args args = OnPort(GetParam().args, module.Name());
  for (std::string& arg : args) {
    if (arg.starts_with("FILE")) arg = file + arg.substr(4);
  }
  const CliResult r = Cli(args, ProfileWithPower5());
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
  EXPECT_TRUE(r.err.starts_with("vesk7t-cli: backup: ")) << r.err;
  EXPECT_NE(r.err.find(GetParam().said), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(CountInModuleLog("request"), 0U) << ModuleLog();
}

INSTANTIATE_TEST_SUITE_P(
    Cli, AnUnkeepableBackup,
    ::testing::Values(
        UnkeepablePlace{
            "DefaultPlaceUnderAFile", {"write", "-p", "PORT", "--power", "5"}, true, "Not a directory"},
        UnkeepablePlace{"BackupInAMissingDirectory",
                        {"import", "-p", "PORT", "--backup", "FILE/../nowhere/kept.json", "-"},
                        false,
                        "kept.json"},
        UnkeepablePlace{"BackupDirectoryIsAFile",
                        {"provision", "--profile", "-", "--backup-dir", "FILE", "PORT"},
                        false,
                        "not a directory"}),
    test_support::RowName<UnkeepablePlace>);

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
