#include "platform/linux/port_names.h"
#include "platform/port_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_port_directory.h"
#include "tests/support/row_name.h"

namespace {

namespace fs = std::filesystem;
using platform::ParsePortName;
using platform::PortName;
using platform::ResolvePortName;

// Ports 1 to 9 keep the short form, while 10 and above, up to the largest 32-bit value, get the
// device-namespace prefix.
TEST(PortName, ShortFormUpToNineDeviceNamespaceFromTen) {
  EXPECT_EQ(PortName(1), "COM1");
  EXPECT_EQ(PortName(9), "COM9");
  EXPECT_EQ(PortName(10), "\\\\.\\COM10");
  EXPECT_STREQ(PortName(10).c_str(), R"(\\.\COM10)");
  EXPECT_EQ(PortName(255), R"(\\.\COM255)");
  EXPECT_EQ(PortName(4294967295U), R"(\\.\COM4294967295)");
}

// number is the expected parse result; an empty optional means the text must be refused.
struct ParseCase {
  const char* name;
  const char* port;
  std::optional<std::uint32_t> number;
};

class ParsePortNameRow : public testing::TestWithParam<ParseCase> {};

// Either form is accepted for any number, so COM10 and \\.\COM3 parse too. Zero, leading zeros,
// lower case, spaces, signs, values past 4294967295 and other prefixes are refused.
INSTANTIATE_TEST_SUITE_P(
    Names, ParsePortNameRow,
    testing::Values(ParseCase{"COM1", "COM1", 1}, ParseCase{"COM9", "COM9", 9},
                    ParseCase{"DeviceNamespaceCOM10", R"(\\.\COM10)", 10},
                    ParseCase{"COM10", "COM10", 10}, ParseCase{"DeviceNamespaceCOM3", R"(\\.\COM3)", 3},
                    ParseCase{"Largest", "COM4294967295", 4294967295U}, ParseCase{"Zero", "COM0", {}},
                    ParseCase{"LeadingZero", "COM05", {}}, ParseCase{"NoNumber", "COM", {}},
                    ParseCase{"LowerCase", "com5", {}}, ParseCase{"TrailingSpace", "COM5 ", {}},
                    ParseCase{"Negative", "COM-1", {}}, ParseCase{"TooLarge", "COM4294967296", {}},
                    ParseCase{"OtherNamespace", R"(\\?\COM5)", {}},
                    ParseCase{"DevicePath", "/dev/ttyS0", {}}, ParseCase{"Empty", "", {}}),
    test_support::RowName<ParseCase>);

TEST_P(ParsePortNameRow, AcceptsBothFormsAndNothingElse) {
  EXPECT_EQ(ParsePortName(GetParam().port), GetParam().number) << GetParam().port;
}

TEST(ParsePortName, ReadsBackWhatPortNameWrites) {
  for (std::uint32_t n : {1U, 9U, 10U, 255U}) EXPECT_EQ(ParsePortName(PortName(n)), n);
}

class Resolver : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.ok()); }
  // The directory is made 0700 because resolution ignores a port directory that others may write.
  void MakePorts() {
    fs::create_directories(m_dir.Path());
    ::chmod(m_dir.Path().c_str(), 0700);
  }
  TempPortDirectory m_dir;
};

struct TableCase {
  const char* name;
  const char* port;
  std::optional<std::string> device;
};

class FixedTable : public Resolver, public testing::WithParamInterface<TableCase> {};

// The table gives 32 numbers to each family in turn: COM1-32 to ttyS, COM33-64 to ttyUSB, COM65-96
// to ttyACM, COM97-128 to ttyAMA and COM129-160 to rfcomm. For example, COM96 is index 96-65 = 31,
// giving ttyACM31. COM161 and above, COM0 and non-COM names have no device.
INSTANTIATE_TEST_SUITE_P(
    Names, FixedTable,
    testing::Values(
        TableCase{"COM1", "COM1", "/dev/ttyS0"}, TableCase{"COM32", "COM32", "/dev/ttyS31"},
        TableCase{"COM33", "COM33", "/dev/ttyUSB0"}, TableCase{"COM64", "COM64", "/dev/ttyUSB31"},
        TableCase{"COM65", "COM65", "/dev/ttyACM0"},
        TableCase{"DeviceNamespaceCOM96", R"(\\.\COM96)", "/dev/ttyACM31"},
        TableCase{"COM97", "COM97", "/dev/ttyAMA0"}, TableCase{"COM128", "COM128", "/dev/ttyAMA31"},
        TableCase{"COM129", "COM129", "/dev/rfcomm0"}, TableCase{"COM160", "COM160", "/dev/rfcomm31"},
        TableCase{"DeviceNamespaceCOM10", R"(\\.\COM10)", "/dev/ttyS9"},
        TableCase{"COM161", "COM161", {}}, TableCase{"COM255", "COM255", {}},
        TableCase{"COM0", "COM0", {}}, TableCase{"LPT1", "LPT1", {}}),
    test_support::RowName<TableCase>);

TEST_P(FixedTable, ResolvesWithoutLinks) {
  EXPECT_EQ(ResolvePortName(GetParam().port), GetParam().device) << GetParam().port;
}

TEST_F(Resolver, LinkInPortDirectoryWinsOverTable) {
  MakePorts();
  // COM200 lies beyond the table yet resolves through its link; COM6 has no link and falls back to
  // the table, and COM201 has neither.
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM5");
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM200");
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/null");
  EXPECT_EQ(ResolvePortName(R"(\\.\COM200)"), "/dev/null");
  EXPECT_EQ(ResolvePortName("COM6"), "/dev/ttyS5");  // no link: the table
  EXPECT_EQ(ResolvePortName("COM201"), std::nullopt);
}

TEST_F(Resolver, DanglingLinkStillWinsAndNamesItsTarget) {
  MakePorts();
  fs::create_symlink("/dev/serial/by-id/gone-adapter", m_dir.Path() + "/COM5");
  // A dangling link is not checked for a target that exists, and its target is returned as
  // written. The relative ../relative-gone is joined to the link's directory, giving a path
  // directly under Base.
  fs::create_symlink("../relative-gone", m_dir.Path() + "/COM6");
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/serial/by-id/gone-adapter");
  EXPECT_EQ(ResolvePortName("COM6"), m_dir.Base() + "/relative-gone");
}

TEST_F(Resolver, DirectoryOthersMayWriteIsIgnored) {
  MakePorts();
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM5");
  ::chmod(m_dir.Path().c_str(), 0777);
  // Write access for others, on the port directory or on the directory above it, makes every link
  // ignored so the table answers COM5 as ttyS4. Going back to 0700 brings the link back.
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/ttyS4");
  ::chmod(m_dir.Path().c_str(), 0700);
  ::chmod(m_dir.Base().c_str(), 0777);
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/ttyS4");
  ::chmod(m_dir.Base().c_str(), 0700);
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/null");
}

TEST_F(Resolver, DirectoryReachedThroughALinkIsIgnoredAndTheReasonIsGiven) {
  // Someone else's link standing where the directory should be: following it
  // would let them choose the device behind every port.
  const std::string real = m_dir.Base() + "/real";
  fs::create_directories(real + "/ports");
  ::chmod(real.c_str(), 0700);
  ::chmod((real + "/ports").c_str(), 0700);
  fs::create_symlink("/dev/null", real + "/ports/COM5");
  fs::create_directory_symlink(real, m_dir.Base() + "/swapped");
  // The configured path passes through the directory link swapped, so its links are ignored and
  // PortDirectoryProblem names the component reached through the link. Setting the real path
  // clears the problem.
  platform::SetPortDirectory(m_dir.Base() + "/swapped/ports");
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/ttyS4");
  EXPECT_EQ(platform::PortDirectoryProblem(),
            m_dir.Base() +
                "/swapped: others could change it (it is reached through a symbolic "
                "link); its links are ignored");
  platform::SetPortDirectory(real + "/ports");
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/null");
  EXPECT_EQ(platform::PortDirectoryProblem(), "");
}

TEST_F(Resolver, DirectoryOfAnotherUserIsIgnored) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  MakePorts();
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM5");
  // Handing the directory above the ports to uid 4242 makes its links ignored, and the reason
  // names that uid. Giving it back to root, the current user here, restores the link.
  ASSERT_EQ(::chown(m_dir.Base().c_str(), 4242, 4242), 0);
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/ttyS4");
  EXPECT_EQ(platform::PortDirectoryProblem(),
            m_dir.Base() +
                ": others could change it (it belongs to user 4242, not to this user); "
                "its links are ignored");
  ASSERT_EQ(::chown(m_dir.Base().c_str(), 0, 0), 0);
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/null");
}

TEST_F(Resolver, EmulatorsLinkLeadsNowhereOnceItsPublisherHasGone) {
  MakePorts();
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM5");
  const std::string lockPath = m_dir.Path() + "/.COM5.lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  // An open-file-description write lock over the whole file marks the link's publisher as alive.
  // Closing the descriptor releases it, after which COM5 resolves to nothing, neither the link nor
  // the table entry.
  ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &whole), 0);
  EXPECT_EQ(ResolvePortName("COM5"), "/dev/null");  // its publisher lives
  ::close(lock);
  // Gone: the link may lead to a pseudo-terminal that is someone else's by
  // now, and the fixed table is no stand-in for it either.
  EXPECT_EQ(ResolvePortName("COM5"), std::nullopt);
}

TEST(PortDirectory, DefaultIsPerUserAndOverridable) {
  platform::SetPortDirectory("/somewhere/else");
  EXPECT_EQ(platform::PortDirectory(), "/somewhere/else");
  // An empty path restores the default, which must end in a ports directory under a per-user place
  // carrying the program's own directory name.
  platform::SetPortDirectory("");
  const std::string def = platform::PortDirectory();
  EXPECT_TRUE(def.ends_with("/vesk7t/ports") || def.ends_with("/ports")) << def;
  EXPECT_NE(def.find("vesk7t"), std::string::npos) << def;
}

class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.ok()); }
  // sys/devices/<path>, and class/tty/<tty>/device linking to it.
  std::string Sys() const { return m_dir.Base() + "/sys"; }
  // Lays out a tty as the kernel does: the device's directory under devices, and
  // class/tty/<tty>/device as a directory link to it, the path UsbProductName is given through
  // Sys().
  void AddTty(const std::string& tty, const std::string& devicePath) {
    fs::create_directories(Sys() + "/devices/" + devicePath);
    fs::create_directories(Sys() + "/class/tty/" + tty);
    fs::create_directory_symlink(Sys() + "/devices/" + devicePath,
                                 Sys() + "/class/tty/" + tty + "/device");
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(Sys() + "/devices/" + path) << text;
  }
  TempPortDirectory m_dir;
};

TEST_F(FakeSysfs, UsbProductNameFromTheUsbDeviceAboveTheTty) {
  // ttyUSB: port device below the interface below the USB device.
  AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0");
  Write("usb1/1-1/product", "USB-Serial Controller\n");
  Write("usb1/product", "xHCI Host Controller\n");
  // ttyACM: the interface itself.
  AddTty("ttyACM0", "usb1/1-2/1-2:1.0");
  Write("usb1/1-2/product", "Radio Bridge \n");
  // A UART on the board: no product anywhere near.
  AddTty("ttyS0", "platform/serial8250");

  // The product file nearest above the tty's device is taken, not the host controller's higher up,
  // with the trailing newline and space trimmed. A device with no product near it, an unknown tty
  // and an empty path all give an empty string.
  EXPECT_EQ(platform::UsbProductName("/dev/ttyUSB0", Sys()), "USB-Serial Controller");
  EXPECT_EQ(platform::UsbProductName("/dev/ttyACM0", Sys()), "Radio Bridge");
  EXPECT_EQ(platform::UsbProductName("/dev/ttyS0", Sys()), "");
  EXPECT_EQ(platform::UsbProductName("/dev/ttyUSB9", Sys()), "");
  EXPECT_EQ(platform::UsbProductName("", Sys()), "");
}

TEST_F(FakeSysfs, DescribePortNamesTheDevice) {
  fs::create_directories(m_dir.Path());
  ::chmod(m_dir.Path().c_str(), 0700);
  fs::create_symlink("/dev/null", m_dir.Path() + "/COM200");
  // DescribePort gives the port link's target when there is one and otherwise the table's device.
  // A number with neither, like 201, gives empty text.
  EXPECT_EQ(platform::DescribePort(200), "/dev/null");
  EXPECT_EQ(platform::DescribePort(201), "");
  EXPECT_EQ(platform::DescribePort(1), "/dev/ttyS0");
}

}  // namespace
