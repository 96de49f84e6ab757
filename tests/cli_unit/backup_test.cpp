// The names of kept records: UTC time to the millisecond, then the port in
// characters every file system takes.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/row_name.h"
#include "tools/cli/backup.h"

namespace {

struct StemCase {
  const char* name;
  const char* port;
  const char* stem;
};

class BackupStem : public ::testing::TestWithParam<StemCase> {};

TEST_P(BackupStem, IsTheUtcTimeThenThePort) {
  using namespace std::chrono;
  // 2026-12-13 09:05:03.007 UTC
  const sys_days day = year{2026} / December / 13;
  const system_clock::time_point at = day + hours{9} + minutes{5} + seconds{3} + milliseconds{7};
  EXPECT_EQ(cli::BackupStem(GetParam().port, at), GetParam().stem);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, BackupStem,
    ::testing::Values(StemCase{"ComName", "COM5", "20261213T090503.007Z-COM5"},
                      StemCase{"DevicePath", "/dev/ttyUSB0", "20261213T090503.007Z-dev_ttyUSB0"},
                      StemCase{"ByIdLink", "/dev/serial/by-id/usb-Maker_A:1-if00",
                               "20261213T090503.007Z-dev_serial_by-id_usb-Maker_A_1-if00"},
                      StemCase{"WindowsDeviceName", "\\\\.\\COM10", "20261213T090503.007Z-._COM10"},
                      StemCase{"NothingKept", "///", "20261213T090503.007Z-port"}),
    test_support::RowName<StemCase>);

// A port's name of any length gives a name every file system takes: its
// start, then a short hash of all of it, so that long names that differ
// only at their end still give two names.
TEST(BackupStemOfALongPort, IsCutAndKeepsPortsApart) {
  using namespace std::chrono;
  const system_clock::time_point at = sys_days{year{2026} / December / 13};
  const std::string start = "/dev/serial/by-id/" + std::string(230, 'x');
  const std::string one = cli::BackupStem(start + "-if00", at);
  const std::string other = cli::BackupStem(start + "-if01", at);
  EXPECT_NE(one, other);
  for (const std::string& stem : {one, other}) {
    EXPECT_LE(stem.size(), 85U) << stem;
    EXPECT_TRUE(stem.starts_with("20261213T000000.000Z-dev_serial_by-id_xxx")) << stem;
  }
}

// The command that undoes a write runs as printed: a file a shell would
// split or expand is quoted, however it is named.
struct UndoCase {
  const char* name;
  const char* port;
  const char* file;
  const char* command;
};

class UndoCommand : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoCommand, ImportsTheKeptRecordOnThePortByItsName) {
  EXPECT_EQ(cli::UndoCommand(cli::ParsePortArgument(GetParam().port), GetParam().file), GetParam().command);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, UndoCommand,
    ::testing::Values(
        UndoCase{"PlainPath", "5", "/k/20261213T090503.007Z-COM5.json",
                 "vesk7t-cli import -p COM5 /k/20261213T090503.007Z-COM5.json"},
        UndoCase{"PathWithASpace", "com5", "/my backups/x.json",
                 "vesk7t-cli import -p COM5 '/my backups/x.json'"},
        UndoCase{"PathWithAQuote", "COM5", "/it's/x.json", "vesk7t-cli import -p COM5 '/it'\\''s/x.json'"},
        UndoCase{"PathWithADollar", "COM5", "/$HOME/x.json", "vesk7t-cli import -p COM5 '/$HOME/x.json'"}),
    test_support::RowName<UndoCase>);

}  // namespace
