/*
 * Checks how refused device access is reported. ExplainDeviceAccess turns a DeviceAccess record
 * into one sentence naming device, group, user and what to do, or an empty string when access is
 * allowed. InspectDeviceAccess fills such a record from a real node. The table rows flip the
 * access flags on one shared refused record. A temporary file owned by this process stands in for
 * a device node, so only its mode bits decide.
 */
#include "platform/device_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/row_name.h"

namespace {

using platform::DeviceAccess;
using platform::ErrorCode;
using platform::ExplainDeviceAccess;
using platform::InspectDeviceAccess;

// The base record every explain case starts from: owner root, group dialout, user ann, and a mode
// that lets the group read and write. allowed, accountInGroup, processInGroup and userIsOwner keep
// the type's defaults unless a row sets them.
DeviceAccess Refused() {
  DeviceAccess access;
  access.device = "/dev/ttyUSB0";
  access.mode = "crw-rw----";
  access.owner = "root";
  access.group = "dialout";
  access.user = "ann";
  access.groupMayUse = true;
  return access;
}

// One row holds the flags copied onto the base record and the exact expected text, where an empty
// text means nothing to explain. name only feeds RowName for the test's name.
struct ExplainCase {
  const char* name;
  bool allowed;
  bool groupMayUse;
  bool accountInGroup;
  bool processInGroup;
  bool userIsOwner;
  const char* text;
};

class ExplainDeviceAccessTest : public testing::TestWithParam<ExplainCase> {};

TEST_P(ExplainDeviceAccessTest, NamesTheGroupTheUserAndTheFix) {
  const ExplainCase& c = GetParam();
  DeviceAccess access = Refused();
  access.allowed = c.allowed;
  access.groupMayUse = c.groupMayUse;
  access.accountInGroup = c.accountInGroup;
  access.processInGroup = c.processInGroup;
  access.userIsOwner = c.userIsOwner;
  EXPECT_EQ(ExplainDeviceAccess(access), c.text);
}

// The rows separate accountInGroup from processInGroup: an account added after this session began
// gets only "log in again", while a refused member whose process already has the group gets no
// remedy at all. userIsOwner true makes the owner bits decide, giving a chmod line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExplainDeviceAccessTest,
    testing::Values(
        ExplainCase{"Allowed", true, true, true, true, false, ""},
        ExplainCase{"NotInGroup", false, true, false, false, false,
                    "/dev/ttyUSB0 belongs to group dialout, and user ann is not in it. "
                    "Fix: sudo usermod -aG dialout $USER, then log in again."},
        ExplainCase{"AddedSinceLogIn", false, true, true, false, false,
                    "/dev/ttyUSB0 belongs to group dialout; user ann is in it, but this session "
                    "started before that. Fix: log in again."},
        ExplainCase{"GroupMayNotUseIt", false, false, false, false, false,
                    "/dev/ttyUSB0 (crw-rw----, owner root, group dialout) may not be read and "
                    "written by its group, so user ann cannot open it. Fix: a udev rule giving "
                    "group dialout read and write access (MODE=\"0660\"), or ask the "
                    "administrator."},
        ExplainCase{"OwnerBitsRefuse", false, true, true, true, true,
                    "/dev/ttyUSB0 (crw-rw----) belongs to user ann, whose own permissions on it "
                    "exclude reading and writing. Fix: chmod u+rw /dev/ttyUSB0."},
        ExplainCase{"InGroupYetRefused", false, true, true, true, false,
                    "/dev/ttyUSB0 belongs to group dialout (crw-rw----, owner root), and user "
                    "ann is in it, yet may not read and write it."}),
    test_support::RowName<ExplainCase>);

// A device of group root, whatever its mode: the fix never has a user join
// root or open the device to root's group.
TEST(ExplainDeviceAccess, AGroupRootDeviceGetsAGroupOfItsOwn) {
  for (const char* mode : {"crw-------", "crw-rw----"}) {
    DeviceAccess access = Refused();
    access.mode = mode;
    access.group = "root";
    // Whether or not the group may use the device, a group-root device gets the same text, which
    // moves the device to group dialout instead of widening root's group.
    access.groupMayUse = std::string(mode) == "crw-rw----";
    EXPECT_EQ(ExplainDeviceAccess(access),
              std::string("/dev/ttyUSB0 (") + mode +
                  ", owner root, group root) is for root alone, so user ann cannot open it. Fix: a "
                  "udev rule giving it to group dialout (GROUP=\"dialout\", MODE=\"0660\"), then sudo "
                  "usermod -aG dialout $USER and log in again; or ask the administrator.");
  }
}

// A file of ours stands in for a device node: its group is one this process
// has, so only the mode decides.
class InspectDeviceAccessTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps parallel runs apart, and writing one byte creates a real
    // node for chmod and inspection.
    m_path = std::filesystem::temp_directory_path() / ("vesk7t-access-" + std::to_string(::getpid()));
    std::ofstream(m_path).put('x');
  }
  void TearDown() override { std::filesystem::remove(m_path); }
  DeviceAccess InspectWithMode(mode_t mode) {
    EXPECT_EQ(::chmod(m_path.c_str(), mode), 0);
    const auto access = InspectDeviceAccess(m_path.string());
    EXPECT_TRUE(access.ok()) << access.error.text;
    return access.value;
  }

  std::filesystem::path m_path;
};

TEST_F(InspectDeviceAccessTest, ReportsTheModeAndGroupOfTheNode) {
  const DeviceAccess access = InspectWithMode(0660);
  EXPECT_EQ(access.device, m_path.string());
  // A regular file reports a mode starting with '-'. This process owns the file and is in its
  // group, so it is allowed and the explanation is empty.
  EXPECT_EQ(access.mode, "-rw-rw----");
  EXPECT_FALSE(access.group.empty());
  EXPECT_FALSE(access.user.empty());
  EXPECT_EQ(access.owner, access.user);
  EXPECT_TRUE(access.userIsOwner);
  EXPECT_TRUE(access.groupMayUse);
  EXPECT_TRUE(access.processInGroup);
  EXPECT_TRUE(access.accountInGroup);
  EXPECT_TRUE(access.allowed);
  EXPECT_EQ(ExplainDeviceAccess(access), "");
}

TEST_F(InspectDeviceAccessTest, TheOwnerClassDecidesForTheOwner) {
  // The group may use it, but the owner may not: the kernel looks at the
  // owner bits alone for the owner (root is let through regardless).
  const DeviceAccess access = InspectWithMode(0060);
  EXPECT_TRUE(access.groupMayUse);
  // Mode 0060 grants the group but not the owner, so only an effective uid of 0 is allowed. For
  // anyone else the owner-bits sentence is expected.
  EXPECT_EQ(access.allowed, ::geteuid() == 0);
  if (!access.allowed) {
    EXPECT_NE(ExplainDeviceAccess(access).find("whose own permissions on it exclude"), std::string::npos);
  }
}

TEST_F(InspectDeviceAccessTest, AMissingNodeIsNoDevice) {
  const auto access = InspectDeviceAccess(m_path.string() + "-missing");
  // A missing path is a kNoDevice error rather than a refusal, and ExplainAccessProblem gives
  // nothing for it.
  EXPECT_EQ(access.error.code, ErrorCode::kNoDevice);
  EXPECT_EQ(platform::ExplainAccessProblem(m_path.string() + "-missing"), "");
}

}  // namespace
