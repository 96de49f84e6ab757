// The port a reading command takes when none is named: the only free USB
// adapter, else the only emulated module; never a built-in port, a busy
// one, or one of several.

#include "tools/cli/port_guess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cli/exit_status.h"

namespace {

using platform::PortListing;
using platform::PortState;

// Looks like a USB adapter because a vendor id is set. The device path comes from the name (COM33
// gives /dev/ttyCOM33), which is the form the several-adapters message shows. The port is free
// unless a state is given.
PortListing Usb(const char* name, PortState state = PortState::kFree) {
  PortListing port;
  port.name = name;
  port.device = std::string("/dev/tty") + name;
  port.usb.vendorId = "0403";
  port.state = state;
  return port;
}

// Has no USB id, is not published and keeps its default state; the guess must never pick a port
// like this.
PortListing BuiltIn(const char* name) {
  PortListing port;
  port.name = name;
  port.device = "/dev/ttyS0";
  return port;
}

// published marks an emulated module's port. Every one built here shares /dev/pts/3, as the
// two-emulated-ports message shows for both.
PortListing Emulated(const char* name, PortState state = PortState::kFree) {
  PortListing port;
  port.name = name;
  port.device = "/dev/pts/3";
  port.published = true;
  port.state = state;
  return port;
}

// A free adapter is chosen even when an emulated module is listed. An emulated port is chosen only
// when no free adapter exists. Busy ports are passed over before counting.
TEST(OnlyFreePort, IsTheOneAdapterElseTheOneEmulatedModule) {
  const struct {
    const char* name;
    std::vector<PortListing> ports;
    const char* chosen;
    const char* why;
  } cases[] = {
      {"one adapter beside a built-in port", {BuiltIn("COM1"), Usb("COM33")}, "COM33",
       "the only free USB serial adapter"},
      {"an adapter wins over an emulated module", {Emulated("COM200"), Usb("COM33")}, "COM33",
       "the only free USB serial adapter"},
      {"a busy adapter does not count", {Usb("COM33", PortState::kBusy), Usb("COM34")}, "COM34",
       "the only free USB serial adapter"},
      {"no adapter: the emulated module", {BuiltIn("COM1"), Emulated("COM200")}, "COM200",
       "the only emulated module"},
      {"a busy emulated port does not count",
       {Emulated("COM200", PortState::kBusy), Emulated("COM201")}, "COM201", "the only emulated module"},
  };
  for (const auto& c : cases) {
    // why is the reason text returned with the port; it is compared word for word.
    const cli::GuessedPort guessed = cli::OnlyFreePort(c.ports);
    EXPECT_EQ(guessed.port.name, c.chosen) << c.name;
    EXPECT_EQ(guessed.why, c.why) << c.name;
  }
}

// Finding no port and finding several both throw a Failure with kUsage whose message gives the -p
// and VESK7T_PORT ways to name one. Several candidates are listed as "name (device)" in listing
// order.
TEST(OnlyFreePort, NoneOrSeveralAreAUsageErrorNamingThem) {
  const struct {
    const char* name;
    std::vector<PortListing> ports;
    const char* message;
  } cases[] = {
      {"nothing", {}, "no port given (-p PORT, or VESK7T_PORT), and no free USB serial adapter or "
                      "emulated module was found; vesk7t-cli ports lists the ports there are"},
      {"built-in ports only", {BuiltIn("COM1"), BuiltIn("COM2")},
       "no port given (-p PORT, or VESK7T_PORT), and no free USB serial adapter or emulated module was "
       "found; vesk7t-cli ports lists the ports there are"},
      {"two adapters", {Usb("COM33"), Usb("COM34"), Emulated("COM200")},
       "no port given (-p PORT, or VESK7T_PORT), and there are several free USB serial adapters: COM33 "
       "(/dev/ttyCOM33), COM34 (/dev/ttyCOM34); name one with -p"},
      {"two emulated ports", {Emulated("COM200"), Emulated("COM201")},
       "no port given (-p PORT, or VESK7T_PORT), and there are several emulated modules' ports: COM200 "
       "(/dev/pts/3), COM201 (/dev/pts/3); name one with -p"},
  };
  // In the "two adapters" case only the adapters are named, although an emulated module is also
  // listed, because adapters are counted first.
  for (const auto& c : cases) {
    try {
      cli::OnlyFreePort(c.ports);
      // This is reached only when OnlyFreePort returns a port instead of throwing.
      ADD_FAILURE() << c.name << ": a port was chosen";
    } catch (const cli::Failure& f) {
      EXPECT_EQ(f.Status(), cli::ExitStatus::kUsage) << c.name;
      EXPECT_EQ(std::string(f.what()), c.message) << c.name;
    }
  }
}

}  // namespace
