// vesk7t-cli end to end: the real binary against the real vesk7t-module on a
// pseudo-terminal, reached by COM name, number and device path.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frames/frequency.h"
#include "platform/port_list.h"
#include "platform/serial_device.h"
#include "tests/cli/cli_test_fixture.h"
#include "tests/support/row_name.h"

namespace {

using namespace cli_test;

// Starts a module with a non-default value for each of its eleven parameters and reads it through
// three spellings of one port. Each spelling must give the same eleven-line table with nothing on
// stderr. The JSON form must then name the port COM<n> and hold exactly these values.
TEST_F(CliTest, ReadPrintsEveryParameterWhicheverWayThePortIsNamed) {
  // Each of the eleven option pairs matches one line of the expected table, so a read that fell
  // back to any default value would show up as a mismatch.
  test_support::EmulatorProcess& module =
      StartModule({"--module-baud", "115200", "--module-parity", "even", "--freq",  "868.50",
                   "--sf",          "7",      "--mode",          "node", "--bw",    "62.5",
                   "--node",        "4660",   "--net",           "200",  "--power", "3",
                   "--sleep",       "10",     "--breath",        "64"});
  // The frequency line gives the code in both decimal and hex: 14229540 is 0xD92024. The
  // spreading-factor line shows 2 to the 7th, 128 chips.
  const std::string expected =
      "module baud rate   115200 bit/s\n"
      "module parity      even\n"
      "frequency          868.50 MHz (code 14229540, 0xD92024)\n"
      "spreading factor   7 (128 chips)\n"
      "mode               node\n"
      "bandwidth          62.5 kHz\n"
      "node id            4660\n"
      "net id             200\n"
      "power              3\n"
      "sleep time         10 s\n"
      "breath time        64 ms\n";
  // The three spellings are the COM name, the bare number as text, and the pseudo-terminal's
  // device path. All three must resolve to the same module.
  for (const std::string& port : {module.Name(), std::to_string(module.Number()), module.Device()}) {
    // The port is put before the stderr text in the failure message, so a failing run says which
    // spelling broke.
    const CliResult r = Cli({"read", "-p", port});
    EXPECT_EQ(r.exitCode, 0) << port << ": " << r.err;
    EXPECT_EQ(r.out, expected) << port;
    // A successful read says nothing on stderr, whichever spelling was used.
    EXPECT_EQ(r.err, "");
  }

  // However the port was typed, JSON names it COM<n>.
  EXPECT_EQ(ReadJson(std::to_string(module.Number()))["port"], module.Name());
  // Read by COM name, the JSON must also carry the device path that the name resolved to.
  Json profile = ReadJson(module.Name());
  EXPECT_EQ(profile["port"], module.Name());
  EXPECT_EQ(profile["device"], module.Device());
  // The port and device depend on which pseudo-terminal the emulator was given, so they are
  // removed before the rest is compared with a fixed profile.
  profile.erase("port");
  profile.erase("device");
  // Both sides are dumped to text, so the comparison also checks how each number is written
  // (868.5, 62.5). A failure then shows both profiles as JSON text.
  EXPECT_EQ(profile.dump(), Json::parse(R"({"format": "vesk7t-profile", "version": 1,
    "module_baud": 115200, "module_parity": "even", "frequency_mhz": 868.5,
    "frequency_code": 14229540, "spreading_factor": 7, "mode": "node", "bandwidth_khz": 62.5,
    "node_id": 4660, "net_id": 200, "power": 3, "sleep_s": 10, "breath_ms": 64})")
                                .dump());
}

// With no port named, a reading command takes the only emulated module
// (there is no USB adapter here) and says so; one of two it does not
// guess, and a command that writes never does.
TEST_F(CliTest, ReadingCommandsWithoutAPortTakeTheOnlyFreeOne) {
  // The skip happens when any free USB serial adapter shows up in the listing. A USB port has a
  // non-empty vendor id, while a pseudo-terminal has an empty one (see the check in the ports
  // test). Such an adapter would be taken instead of the emulator, and the expected messages would
  // not hold.
  for (const platform::PortListing& port : platform::ListPorts()) {
    if (!port.usb.vendorId.empty() && port.state == platform::PortState::kFree) {
      GTEST_SKIP() << "a USB serial adapter is free on this machine (" << port.device
                   << "): it would be the one taken";
    }
  }
  // Power 3 differs from the default of 7, so finding it in the output proves the output came from
  // this module.
  test_support::EmulatorProcess& module = StartModule({"--power", "3"});
  // This line must be stderr in full, not just a part of it.
  const std::string said = "vesk7t-cli: no port given: using " + module.Name() + " (" + module.Device() +
                           "), the only emulated module\n";
  // There are four reading commands here. Only a plain read prints the text table; export, detect
  // --json and read --json all print JSON.
  for (const Args& reading : {Args{"read"}, Args{"export"}, Args{"detect", "--json"}, Args{"read", "--json"}}) {
    const CliResult r = Cli(reading);
    EXPECT_EQ(r.exitCode, 0) << reading.front() << ": " << r.err;
    EXPECT_EQ(r.err, said) << reading.front();
    // The condition picks out the plain read alone: its table pads "power" to the value column.
    // Every other form is searched for the JSON member instead.
    EXPECT_NE(r.out.find(reading.front() == "read" && reading.size() == 1 ? "power              3"
                                                                            : "\"power\": 3"),
              std::string::npos)
        << reading.front() << ": " << r.out;
  }
  // Even with exactly one module running, a write without -p is refused rather than taking that
  // module.
  CliResult r = Cli({"write", "--power", "5"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("--port is required"), std::string::npos) << r.err;

  // With a second module running, read has two candidates and refuses. The message lists both in
  // the order they were started.
  test_support::EmulatorProcess& other = StartModule({});
  r = Cli({"read"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: no port given (-p PORT, or VESK7T_PORT), and there are several emulated "
                   "modules' ports: " + module.Name() + " (" + module.Device() + "), " + other.Name() + " (" +
                   other.Device() + "); name one with -p\n");
  // None of the refused commands changed anything: the first module still holds power 3, not the 5
  // the refused write asked for.
  EXPECT_EQ(ReadJson(module.Name())["power"], 3);
}

// Writes four parameters to a default module and checks the printed changes, the request on the
// line, and what the module then holds. It then checks that a dry run leaves the module untouched,
// and checks the key order of the JSON result.
TEST_F(CliTest, WriteChangesOnlyWhatWasGivenThenVerifies) {
  test_support::EmulatorProcess& module = StartModule({});
  // The options are given in the order freq, net, bw, mode.
  CliResult r = Cli({"write", "-p", module.Name(), "--freq", "868.5", "--net", "7", "--bw", "250",
                     "--mode", "central"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The changes come out in the tool's own order (frequency, mode, bandwidth, net id), not in
  // command-line order. Each shows the default old value: 434.00 MHz with code 0x6C8012, standard,
  // 125 kHz, net 0.
  EXPECT_EQ(r.out,
            "frequency: 434.00 MHz (code 7110674, 0x6C8012) -> 868.50 MHz (code 14229540, 0xD92024)\n"
            "mode: standard -> central\n"
            "bandwidth: 125 kHz -> 250 kHz\n"
            "net id: 0 -> 7\n" +
                module.Name() + ": written and verified\n");
  // A read request, the write request, then the read-back.
  const std::string log = ModuleLog();
  // The search is for a prefix of the write request in the emulator's log. It contains D9 20 24,
  // the bytes of the new code 0xD92024 printed above.
  EXPECT_NE(log.find("write request AF AF 00 00 AF 80 01 0E 04 00 D9 20 24 0B 01 08 00 00 07 07 00 04"),
            std::string::npos)
      << log;

  // The expected profile is the default with the five changed keys set. The frequency needs two of
  // them, frequency_mhz and frequency_code.
  Json expected = DefaultProfile();
  expected["frequency_mhz"] = 868.5;
  expected["frequency_code"] = 14229540;
  expected["mode"] = "central";
  expected["bandwidth_khz"] = 250;
  expected["net_id"] = 7;
  // This time the module is read by device path; the port and device are removed as in the read
  // test.
  Json held = ReadJson(module.Device());
  held.erase("port");
  held.erase("device");
  EXPECT_EQ(held.dump(), expected.dump());

  // A dry run reads, shows the request and writes nothing.
  r = Cli({"write", "-p", module.Name(), "--power", "3", "--dry-run"});
  // A dry run still reads the module first, since its printed old value (power 7) comes from the
  // module.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The printed request runs to its end, past the prefix the log check above matched. Only the
  // power value differs from that earlier request.
  EXPECT_EQ(r.out,
            "power: 7 -> 3\n"
            "request: AF AF 00 00 AF 80 01 0E 04 00 D9 20 24 0B 01 08 00 00 07 03 00 04 DF 0D 0A\n" +
                module.Name() + ": dry run: nothing written\n");
  // After the dry run the module still holds the default power of 7.
  held = ReadJson(module.Name());
  EXPECT_EQ(held["power"], 7);

  // The same change made for real, with the result as JSON.
  r = Cli({"write", "-p", module.Name(), "--power", "3", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json result = Json::parse(r.out);
  EXPECT_EQ(result["verified"], true);
  // A change names the parameter by its profile key ("power"), not by the label shown in the text
  // output.
  EXPECT_EQ(result["changes"].dump(), R"([{"parameter":"power","from":7,"to":3}])");
  EXPECT_EQ(result["profile"]["power"], 3);
  // The verdict comes first, before the details.
  std::vector<std::string> keys;
  // This check needs a Json type whose items() keeps keys in the order they were written. The
  // expected list is not alphabetical.
  for (const auto& [key, value] : result.items()) keys.push_back(key);
  // All twelve keys are listed in full, so any extra or missing key also fails the check.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"port", "device", "changed", "written", "verified", "from_now_on",
                                      "changes", "before", "after", "backup", "request", "profile"}));
}

// Exports a module whose coded parameters all lie outside their tables and imports the result into
// a second module. Every payload byte, including an exact frequency code, must arrive unchanged.
// An edited MHz value is then shown to win over the code beside it.
TEST_F(CliTest, ExportThenImportWritesBackEveryPayloadByte) {
  // Every coded parameter outside its table, and a frequency code that no
  // MHz value of the window's produces (434.00 MHz exactly: 6C 80 00).
  const Args outsideTheTables = {"--module-baud-code", "8",   "--module-parity-code", "3",
                                 "--sf-code",          "6",   "--mode-code",          "3",
                                 "--bw-code",          "10",  "--power-code",         "0",
                                 "--sleep-code",       "255", "--breath-code",        "6"};
  // Node id 3338 is the same value the NodeId0D0A row below writes. Net id 255 is the top of its
  // range.
  Args options = {"--node", "3338", "--net", "255"};
  // The outside-the-tables codes are appended after the node and net options.
  options.insert(options.end(), outsideTheTables.begin(), outsideTheTables.end());
  test_support::EmulatorProcess& first = StartModule(options);
  // With no -o, export prints the profile on stdout, which is parsed here directly.
  Json profile = Json::parse(Cli({"export", "-p", first.Name()}).out);
  // A code that has no value in its table is exported as an object {"code": N} instead of a unit
  // value.
  EXPECT_EQ(profile["sleep_s"].dump(), R"({"code":255})");
  EXPECT_EQ(profile["power"].dump(), R"({"code":0})");
  // Only the code is changed; frequency_mhz stays at the exported 434. Codes 0x6C8000 and 0x6C8012
  // both show as 434.00 MHz, so the two still agree.
  profile["frequency_code"] = 0x6C8000;
  // The file is pretty-printed with an indent of two, so import is also tested on multi-line
  // input.
  const std::string path = WriteFile("exact.json", profile.dump(2));
  CliResult r = Cli({"import", "-p", first.Name(), path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // An import whose MHz value and code agree must not warn about disagreement.
  EXPECT_EQ(r.err.find("disagree"), std::string::npos) << "434.00 MHz is what 6C 80 00 reads as";

  // Exported from one module, imported into another that held something else.
  const std::string exported = m_runtime + "/first.json";
  // With -o the profile goes to the file and nothing is printed.
  r = Cli({"export", "-p", first.Name(), "-o", exported});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // The second module starts at 915 MHz, so the import has a frequency to change.
  test_support::EmulatorProcess& second = StartModule({"--freq", "915"});
  // The second module is reached by device path this time.
  r = Cli({"import", "-p", second.Device(), exported});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The second module's log must show 6C 80 00, the exact code from the file. It must not show the
  // 0x6C8012 that 434.00 MHz gives.
  EXPECT_NE(ModuleLog(1).find(
                "write request AF AF 00 00 AF 80 01 0E 08 03 6C 80 00 06 03 0A 0D 0A FF 00 FF 06"),
            std::string::npos)
      << ModuleLog(1);
  // The second module's export must match the first module's file byte for byte.
  EXPECT_EQ(Cli({"export", "-p", second.Name()}).out, test_support::ReadFileText(exported));

  // Someone edited the MHz value: it wins, and the tool says so.
  profile["frequency_mhz"] = 868.5;
  // The profile still carries code 0x6C8000 but now says 868.5 MHz. The import reads it from stdin
  // ("-").
  r = Cli({"import", "-p", second.Name(), "-"}, profile.dump());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // When the two disagree, the code worked out from the MHz value (14229540) is written, and
  // stderr says so.
  EXPECT_NE(r.err.find("disagree: the MHz value wins, code 14229540 is written"), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadJson(second.Name())["frequency_code"], 14229540);
}

// Checks that ports reports an emulated port as free and then as busy once this test holds it
// open. The text listing must agree.
TEST_F(CliTest, PortsListsEachPortWithItsState) {
  test_support::EmulatorProcess& module = StartModule({});
  // The lambda runs ports --json and returns this module's entry. If the module is not listed, it
  // returns an empty Json, so the checks after it fail.
  const auto listed = [&] {
    const CliResult r = Cli({"ports", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const Json& port : Json::parse(r.out)) {
      if (port["name"] == module.Name()) return port;
    }
    return Json();
  };
  // Nothing holds the port yet, so it must be free.
  Json port = listed();
  EXPECT_EQ(port["device"], module.Device());
  EXPECT_EQ(port["state"], "free");
  EXPECT_EQ(port["vendor_id"], "") << "a pseudo-terminal is no USB device";

  // The test itself opens the device and keeps it open until the end of the test, so the CLI finds
  // it busy.
  auto held = platform::OpenSerialDevice(module.Device());
  // If the open fails, the test stops here, since the busy check below would mean nothing.
  ASSERT_TRUE(held.ok()) << held.error.text;
  port = listed();
  EXPECT_EQ(port["state"], "busy");
  // The reason gives the name and device, then the system's text for the busy error.
  EXPECT_EQ(port["reason"], module.Name() + " (" + module.Device() + "): Device or resource busy");
  const CliResult r = Cli({"ports"});
  // In text form a listing line is the name, two spaces, the device, two spaces, then the state.
  EXPECT_NE(r.out.find(module.Name() + "  " + module.Device() + "  busy\n"), std::string::npos) << r.out;
}

// Checks that a port directory open to writing by others has its links ignored, and that ports
// says why, once.
TEST_F(CliTest, PortsSaysWhyAnIgnoredPortDirectoryWasIgnored) {
  test_support::EmulatorProcess& module = StartModule({});
  // Mode 0777 lets every user write to the port directory.
  ASSERT_EQ(::chmod(PortDirectory().c_str(), 0777), 0);
  const CliResult r = Cli({"ports"});
  ::chmod(PortDirectory().c_str(), 0700);
  // The links in the directory are ignored, so the module's COM name must not be listed.
  EXPECT_EQ(r.out.find(module.Name()), std::string::npos) << r.out;
  const std::string why =
      PortDirectory() + ": others could change it (others may write to it); its links are ignored";
  // The reason is searched for again from one character past its first match, so a second copy
  // would be caught.
  const std::size_t first = r.err.find(why);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(why, first + 1), std::string::npos) << "said once: " << r.err;
}

// A path that is not UTF-8 (a link named with byte 0xFF) is shown in JSON
// with U+FFFD in place of the byte; the JSON is printed, the write counts.
TEST_F(CliTest, JsonShowsANameThatIsNotUtf8WithAReplacementCharacter) {
  // Checks that a port path that is not valid UTF-8 is shown with a replacement character in
  // write, read, provision and ports JSON output, and that the write through it still happens.
  test_support::EmulatorProcess& module = StartModule({});
  // The link name ends in the single byte 0xFF, which is never valid UTF-8.
  const std::string odd = m_runtime + "/port\xFF";
  // EF BF BD is the UTF-8 encoding of U+FFFD, which takes the place of the 0xFF byte.
  const std::string shown = m_runtime + "/port\xEF\xBF\xBD";
  // The link points at the emulator's device, so the odd path still reaches a real module.
  fs::create_symlink(module.Device(), odd);

  // The write must succeed and be verified even though its JSON had to alter the name.
  CliResult r = Cli({"write", "-p", odd, "--net", "5", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["port"], shown);
  EXPECT_EQ(Json::parse(r.out)["verified"], true);

  r = Cli({"read", "-p", odd, "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["port"], shown);

  // Provision takes its ports as trailing arguments and prints a JSON array with one entry per
  // port.
  r = Cli({"provision", "--profile", "-", "--json", odd}, DefaultProfile().dump());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)[0]["port"], shown);

  // Pinned in the port directory: listed with the others.
  fs::create_symlink(odd, PortDirectory() + "/COM5");
  // The COM5 link in the port directory points at the odd link, not at the device. So ports gives
  // that link's path as the device, shown with U+FFFD.
  r = Cli({"ports", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Json pinned;
  for (const Json& port : Json::parse(r.out)) {
    if (port["name"] == "COM5") pinned = port;
  }
  EXPECT_EQ(pinned["device"], shown) << r.out;
}

// Each row gives a name for the test, the write options, the profile key to read back, and the
// value it must then hold.
struct UnreadableRecord {
  const char* name;
  Args options;
  const char* key;
  Json value;
};

// The parameterised suite runs on the CliTest fixture, so each row gets its own emulator.
class RecordsTheWindowCannotRead : public CliTest,
                                   public ::testing::WithParamInterface<UnreadableRecord> {};

// The write must succeed and add a note that the window cannot read the record back. A read by the
// CLI must still show the written value.
TEST_P(RecordsTheWindowCannotRead, AreWrittenReadBackAndFlagged) {
  test_support::EmulatorProcess& module = StartModule({});
  Args args = {"write", "-p", module.Name()};
  // The row's options follow the write and port arguments.
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const CliResult r = Cli(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("note: the window cannot read this record back"), std::string::npos) << r.err;
  EXPECT_EQ(ReadJson(module.Name())[GetParam().key], GetParam().value);
}

// A frequency of the window's range whose code ends in 0D: with spreading
// factor 10 (0A) right after it, CR LF sit inside the payload.
std::string FrequencyCodeEndingInCr() {
  // The search covers 140.00 to 990.00 MHz in steps of 0.01, the upper band that the refusal
  // messages name. It returns the first value whose code has 0x0D as its low byte.
  for (int hundredths = 14000; hundredths <= 99000; ++hundredths) {
    // The double passed to MhzToFreqCode comes from whole hundredths, as the CLI reads a value
    // with two decimals.
    const double mhz = hundredths / 100.0;
    if ((MhzToFreqCode(mhz) & 0xFF) == 0x0D) {
      char text[16];
      // Printed with two decimals, the text reads back as the same hundredths that were tested.
      std::snprintf(text, sizeof text, "%.2f", mhz);
      return text;
    }
  }
  // If no value matches, "none" is returned. That is no frequency, so the row cannot pass by
  // writing some other value.
  return "none";
}

// The four rows are built when the program starts, so FrequencyCodeEndingInCr runs then, once. Two
// rows carry their values in their names: 44975 is 0xAFAF and 3338 is 0x0D0A.
INSTANTIATE_TEST_SUITE_P(
    Cli, RecordsTheWindowCannotRead,
    ::testing::Values(UnreadableRecord{"NodeIdAFAF", {"--node", "44975"}, "node_id", 44975},
                      UnreadableRecord{"NodeId0D0A", {"--node", "3338"}, "node_id", 3338},
                      UnreadableRecord{
                          "FrequencyAFAF79", {"--freq", "702.74"}, "frequency_code", 0xAFAF79},
                      UnreadableRecord{"CrLfAcrossFrequencyAndFactor",
                                       {"--freq", FrequencyCodeEndingInCr(), "--sf", "10"},
                                       "spreading_factor",
                                       10}),
    test_support::RowName<UnreadableRecord>);

// Checks the exit status and message for each kind of failure: a silent module, a bad checksum, a
// module that stores other values, an unknown name, a path that is no port, and a port held by
// another program. It ends with a set of usage mistakes.
TEST_F(CliTest, ExitStatusesOfFaultyModulesAndPorts) {
  // A silent module never answers, so the read must run out of time.
  test_support::EmulatorProcess& silent = StartModule({"--silent"});
  // A 300 ms timeout keeps the wait short; the message repeats it.
  CliResult r = Cli({"read", "-p", silent.Name(), "--timeout", "300"});
  EXPECT_EQ(r.exitCode, kNoAnswer) << r.err;
  // The message names the baud rate tried, notes that it is the default, and suggests --detect.
  EXPECT_EQ(r.err, "vesk7t-cli: " + silent.Name() +
                       ": no answer within 300 ms; 9600 Bd (the default): is the module at another "
                       "baud rate? try --detect\n");
  EXPECT_EQ(r.out, "");

  // This module answers with a wrong checksum. With --json the failure is printed on stdout as
  // well as stderr.
  test_support::EmulatorProcess& badChecksum = StartModule({"--bad-checksum"});
  r = Cli({"read", "-p", badChecksum.Name(), "--json"});
  EXPECT_EQ(r.exitCode, kBadAnswer) << r.err;
  EXPECT_NE(r.err.find("the answer's checksum does not match: AF AF"), std::string::npos) << r.err;
  // The message shows the answer's bytes in hex, ending in 0D 0A, followed by advice.
  EXPECT_TRUE(r.err.ends_with(" 0D 0A (bytes garbled on the line: try again; if it keeps happening, check "
                              "the wiring and its ground)\n"))
      << r.err;
  // The JSON failure object repeats the exit status.
  EXPECT_EQ(Json::parse(r.out).at("exit_code"), kBadAnswer) << r.out;

  // This module echoes the write but stores other values, so only the read-back can catch it.
  test_support::EmulatorProcess& forgetful = StartModule({"--stores-other"});
  r = Cli({"write", "-p", forgetful.Name(), "--net", "5"});
  EXPECT_EQ(r.exitCode, kMismatch) << r.err;
  EXPECT_NE(r.err.find("reading back, the module holds other values: net id: wrote 5, the module holds"),
            std::string::npos)
      << r.err;
  // With --no-verify there is only the echo to go by, so the same write counts as a success.
  r = Cli({"write", "-p", forgetful.Name(), "--net", "5", "--no-verify"});
  EXPECT_EQ(r.exitCode, 0) << "without the read-back the echo is all there is: " << r.err;

  // No module behind the name, not a port, a port held by another program.
  r = Cli({"read", "-p", "COM254"});
  EXPECT_EQ(r.exitCode, kPortFailed);
  EXPECT_EQ(r.err, "vesk7t-cli: cannot open the port: COM254: no device is known for this port (looked up "
                   "in the port directory " + PortDirectory() + "); vesk7t-cli ports lists the ports there are\n");
  // m_runtime is a directory, so it opens as no serial port.
  r = Cli({"read", "-p", m_runtime});
  EXPECT_EQ(r.exitCode, kPortFailed);
  EXPECT_EQ(r.err, "vesk7t-cli: cannot open the port: " + m_runtime + ": not a serial port\n");
  // Holding the silent module's device open makes the next read find it busy.
  auto held = platform::OpenSerialDevice(silent.Device());
  ASSERT_TRUE(held.ok()) << held.error.text;
  r = Cli({"read", "-p", silent.Name()});
  EXPECT_EQ(r.exitCode, kPortFailed);
  // The holder is this test program: named as the system knows it, with its process id.
  std::string testProgram;
  // /proc/self/comm holds the kernel's name for this process; getline drops its newline. With
  // getpid it gives exactly what the CLI must report as the holder.
  std::getline(std::ifstream("/proc/self/comm"), testProgram);
  EXPECT_NE(r.err.find("Device or resource busy. Another program holds it: " + testProgram + " (process " +
                       std::to_string(::getpid()) + "). Close that program and try again.\n"),
            std::string::npos)
      << r.err;

  // --detect chooses the line itself: a baud rate or parity beside it is a
  // mistake, and a margin without it has nothing to do.
  for (const Args& usage :
       {Args{}, Args{"read"}, Args{"read", "-p", "COM1", "--bogus"}, Args{"frobnicate"},
        Args{"write", "-p", "COM1"}, Args{"read", "-p", "COM1", "--detect", "-b", "57600"},
        Args{"import", "-p", "COM1", "--parity", "even", "--detect", "-"},
        Args{"export", "-p", "COM1", "--margin", "100"}}) {
    // Each usage mistake gives kUsage and prints nothing on stdout. Three modules run at this
    // point, so the read without a port cannot take one.
    r = Cli(usage);
    EXPECT_EQ(r.exitCode, kUsage) << testing::PrintToString(usage) << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// Margins well above what a loaded machine needs to run the emulator: a try
// at a wrong setting then costs the margin, a try at the right one never
// misses its answer.
TEST_F(CliTest, DetectFindsAModuleAt57600AndItIsReadThereAfterwards) {
  // The module answers only at 57600, so a read at the default 9600 fails later in this test.
  test_support::EmulatorProcess& module = StartModule({"--module-baud", "57600", "--node", "77"}, true);
  // A 1000 ms margin per try keeps the search from missing the answer at the right setting.
  CliResult r = Cli({"detect", "-p", module.Name(), "--json", "--margin", "1000"});
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  const Json found = Json::parse(r.out);
  EXPECT_EQ(found["port"], module.Name());
  EXPECT_EQ(found["baud"], 57600);
  EXPECT_EQ(found["parity"], "none");
  EXPECT_EQ(found["device"], module.Device());
  EXPECT_EQ(found["module_baud"], 57600);
  EXPECT_EQ(found["node_id"], 77);
  // The "answering" list appears only with --all (see the --all test).
  EXPECT_FALSE(found.contains("answering"));
  // What detect found is a profile import takes, the setting found beside it.
  r = Cli({"import", "-p", module.Name(), "-b", "57600", "-"}, found.dump());
  EXPECT_EQ(r.exitCode, 0) << r.err;

  r = Cli({"read", "-p", module.Name(), "-b", "57600", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["node_id"], 77);
  // At the default 9600 the module does not answer.
  r = Cli({"read", "-p", module.Name(), "--timeout", "300"});
  EXPECT_EQ(r.exitCode, kNoAnswer) << "at 9600 the module hears noise: " << r.err;

  r = Cli({"detect", "-p", module.Name(), "--margin", "1000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The text output starts with the setting found and a blank line and ends with how to use that
  // setting. The node id line lies in between.
  EXPECT_TRUE(r.out.starts_with("answers at 57600 Bd, parity none\n\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with(
      "\nnext: give -b 57600 --parity none, or set VESK7T_BAUD=57600 VESK7T_PARITY=none\n"))
      << r.out;
  EXPECT_NE(r.out.find("node id"), std::string::npos) << r.out;
  // stderr is a file here, not a terminal, so no progress is shown.
  EXPECT_EQ(r.err, "") << "progress only on a terminal";
}

// --detect: the search first, said on stderr, then the command at the
// setting found. The module sits at 115200, the second setting tried.
TEST_F(CliTest, DetectFlagRunsEachCommandAtTheSettingFound) {
  // The module sits at 115200, the second setting the search tries.
  test_support::EmulatorProcess& module = StartModule({"--module-baud", "115200", "--node", "77"}, true);
  const Args detect = {"-p", module.Name(), "--detect", "--margin", "1000"};
  // The detect options go right after the command word, so the command still comes first.
  const auto with = [&](Args args) {
    args.insert(args.begin() + 1, detect.begin(), detect.end());
    return args;
  };
  const std::string said =
      "vesk7t-cli: " + module.Name() + ": the module answers at 115200 Bd, parity none\n";

  CliResult r = Cli(with({"read", "--json"}));
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  // Apart from the lines WithoutKeptLines drops, stderr holds only the setting found.
  EXPECT_EQ(WithoutKeptLines(r.err), said);
  const Json read = Json::parse(r.out);
  EXPECT_EQ(read["baud"], 115200);
  EXPECT_EQ(read["parity"], "none");
  EXPECT_EQ(read["node_id"], 77);
  // The log must show no write request, so a read with --detect stays a read.
  EXPECT_EQ(ModuleLog().find("write request"), std::string::npos) << "read writes nothing";

  r = Cli(with({"write", "--net", "9", "--json"}));
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  EXPECT_EQ(WithoutKeptLines(r.err), said);
  Json written = Json::parse(r.out);
  EXPECT_EQ(written["baud"], 115200);
  EXPECT_EQ(written["verified"], true);
  // from_now_on gives the setting found, which the write left unchanged.
  EXPECT_EQ(written["from_now_on"], Json::parse(R"({"baud": 115200, "parity": "none"})"));
  // The net id changes from its default of 0 to 9.
  EXPECT_EQ(written["changes"].dump(), R"([{"parameter":"net_id","from":0,"to":9}])");

  const std::string exported = m_runtime + "/found.json";
  // The export goes to a file, so its check reads the file back.
  r = Cli(with({"export", "-o", exported}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(WithoutKeptLines(r.err), said);
  EXPECT_EQ(Json::parse(test_support::ReadFileText(exported))["net_id"], 9);

  // What read --json says about the line is no part of the record: the
  // output imports as a profile.
  r = Cli(with({"import", "--json", "-"}), read.dump());
  // The JSON of read was taken before the net id became 9. Importing it must accept its baud and
  // parity keys and write net id 0 back.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(WithoutKeptLines(r.err), said);
  EXPECT_EQ(Json::parse(r.out)["baud"], 115200);
  EXPECT_EQ(Json::parse(r.out)["profile"]["net_id"], 0);

  // Found at one setting, moved to another by the write, read back there.
  r = Cli(with({"write", "--module-baud", "57600"}));
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  // stderr first has the setting found, then the move.
  EXPECT_EQ(WithoutKeptLines(r.err),
            said + "vesk7t-cli: " + module.Name() +
                ": the module now talks at 57600 Bd, parity none: reading back there\n");
  // A later read reaches the module only at the new rate.
  r = Cli({"read", "-p", module.Name(), "-b", "57600", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["module_baud"], 57600);
}

// The module answers a write that moves its own UART at the old rate and
// listens only at the new one afterwards: the read-back is made there, and
// from then on detect finds the module there and read reaches it there.
TEST_F(CliTest, AModuleMovedTo57600ByAWriteIsReadBackThereThenFoundAndReadThere) {
  // The module starts at the default 9600, so the write reaches it with no -b.
  test_support::EmulatorProcess& module = StartModule({"--node", "77"}, true);
  CliResult r = Cli({"write", "-p", module.Name(), "--module-baud", "57600"});
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  // stdout has the change, the verdict, and the setting to use from now on.
  EXPECT_EQ(r.out, "module baud rate: 9600 bit/s -> 57600 bit/s\n" + module.Name() +
                       ": written and verified\n" + module.Name() +
                       ": from now on the module answers at 57600 Bd, parity none\n");
  // The read-back is made at the new rate, and stderr says so.
  EXPECT_EQ(WithoutKeptLines(r.err),
            "vesk7t-cli: " + module.Name() +
                ": the module now talks at 57600 Bd, parity none: reading back there\n");

  r = Cli({"read", "-p", module.Name(), "-b", "57600", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out)["module_baud"], 57600);
  EXPECT_EQ(Json::parse(r.out)["node_id"], 77);
  // Detect must now find the module at 57600.
  r = Cli({"detect", "-p", module.Name(), "--json", "--margin", "1000"});
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  EXPECT_EQ(Json::parse(r.out)["baud"], 57600);
}

// Parity cannot be heard on a pseudo-terminal: what shows is that the tool
// set its own side to the record's parity and says so.
TEST_F(CliTest, AnImportThatMovesTheModulesLineNamesTheSettingsToUseFromNowOn) {
  // Imports a profile that moves the module to 19200 even, then moves it back to 9600 none without
  // verifying. The tool must follow both moves.
  test_support::EmulatorProcess& module = StartModule({}, true);
  Json profile = DefaultProfile();
  // Both the rate and the parity change, so from_now_on must show both.
  profile["module_baud"] = 19200;
  profile["module_parity"] = "even";
  CliResult r = Cli({"import", "-p", module.Name(), "--json", "-"}, profile.dump());
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  const Json result = Json::parse(r.out);
  EXPECT_EQ(result["verified"], true);
  // from_now_on gives the module's new line settings.
  EXPECT_EQ(result["from_now_on"], Json::parse(R"({"baud": 19200, "parity": "even"})"));
  EXPECT_EQ(WithoutKeptLines(r.err),
            "vesk7t-cli: " + module.Name() +
                ": the module now talks at 19200 Bd, parity even: reading back there\n");
  // The emulator's own log confirms that it moved its UART to 19200.
  EXPECT_NE(ModuleLog().find("module UART now at 19200 Bd, parity code 2"), std::string::npos);

  // Back to 9600 without reading back: the module is told, the tool follows.
  profile["module_baud"] = 9600;
  // The module is at 19200 even now, so the import reaches it with those settings given
  // explicitly. --no-verify skips the read-back.
  profile["module_parity"] = "none";
  r = Cli({"import", "-p", module.Name(), "-b", "19200", "--parity", "even", "--no-verify", "-"},
          profile.dump());
  ASSERT_EQ(r.exitCode, 0) << r.err << ModuleLog();
  // Without a read-back the verdict says "written (not read back)", and the line for the new
  // setting still follows.
  EXPECT_EQ(r.out, "module baud rate: 19200 bit/s -> 9600 bit/s\nmodule parity: even -> none\n" +
                       module.Name() + ": written (not read back)\n" + module.Name() +
                       ": from now on the module answers at 9600 Bd, parity none\n");
  // The module answers the fixture's ReadJson with module_baud 9600.
  EXPECT_EQ(ReadJson(module.Name())["module_baud"], 9600);
}

// Every answer of this module comes far later than a try waits, so each lands
// in some later try, at a setting the module does not hear: a hit there is
// asked again before it counts and fails, and nothing is found.
TEST_F(CliTest, DetectNeverTakesALateAnswerForAnAnswerAtTheSettingBeingTried) {
  // Each answer comes 200 ms late, while each try waits only its 5 ms margin.
  test_support::EmulatorProcess& late = StartModule({"--delay", "200"}, true);
  const CliResult r = Cli({"detect", "-p", late.Name(), "--margin", "5"});
  // Each late answer lands in a later try, is asked again there, gets no answer, and does not
  // count.
  EXPECT_EQ(r.exitCode, kNotFound) << r.out << r.err << ModuleLog();
}

// A pseudo-terminal carries no parity, so a module at 9600 answers at every
// parity there: --all lists all three, in the search order.
TEST_F(CliTest, DetectAllListsEverySettingThatAnswers) {
  // Checks that detect --all lists every setting that answers, in search order, and still reports
  // the first one as the setting found.
  test_support::EmulatorProcess& module = StartModule({}, true);
  const CliResult r = Cli({"detect", "-p", module.Name(), "--all", "--json", "--margin", "300"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Json found = Json::parse(r.out);
  EXPECT_EQ(found["baud"], 9600);
  // Three entries at 9600, in the order none, even, odd. The pseudo-terminal cannot tell parities
  // apart, so all three answer.
  EXPECT_EQ(found["answering"], Json::parse(R"([{"baud": 9600, "parity": "none"},
      {"baud": 9600, "parity": "even"}, {"baud": 9600, "parity": "odd"}])"));
}

// Checks that a search with no answer ends in kNotFound, and that a command run with --detect
// stops before it sends anything.
TEST_F(CliTest, DetectEndsWithStatus7WhenNothingAnswers) {
  test_support::EmulatorProcess& silent = StartModule({"--silent"}, true);
  const CliResult r = Cli({"detect", "-p", silent.Name(), "--margin", "5"});
  EXPECT_EQ(r.exitCode, kNotFound) << r.err;
  // The search is reported as covering 24 settings.
  EXPECT_EQ(r.err, "vesk7t-cli: " + silent.Name() + ": no module answers at any of the 24 settings\n");
  EXPECT_EQ(r.out, "");
  // A port that cannot be opened gives kPortFailed, not kNotFound.
  EXPECT_EQ(Cli({"detect", "-p", "COM254"}).exitCode, kPortFailed);

  for (const Args& args : {Args{"read", "--json"}, Args{"write", "--power", "3"}}) {
    // --detect and the margin go right after the port, followed by the rest of the row's options.
    Args command = {args.front(), "-p", silent.Name(), "--detect", "--margin", "5"};
    command.insert(command.end(), args.begin() + 1, args.end());
    const CliResult failed = Cli(command);
    EXPECT_EQ(failed.exitCode, kNotFound) << failed.err;
    EXPECT_EQ(failed.err,
              "vesk7t-cli: " + silent.Name() + ": no module answers at any of the 24 settings\n");
    // With --json the failure is an object on stdout; without, nothing.
    if (args.back() == "--json") {
      // With --json the failure object names the step that failed.
      EXPECT_EQ(Json::parse(failed.out).at("step"), "detecting") << failed.out;
    } else {
      EXPECT_EQ(failed.out, "");
    }
  }
  // No write request reached the module, so the failed search stopped the write.
  EXPECT_EQ(ModuleLog().find("write request"), std::string::npos);
}

// Checks that --version succeeds and that its output begins with the tool's name.
TEST_F(CliTest, VersionComesFirstOnItsLine) {
  const CliResult r = Cli({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(r.out.starts_with("vesk7t-cli 0.")) << r.out;
}

// The longest line of `text`, and its number of lines.
std::pair<std::size_t, std::size_t> Extent(const std::string& text) {
  // Lines are counted with getline: a final newline adds no empty line, and text with no newline
  // counts as one line. Empty text gives zero for both.
  std::size_t longest = 0;
  std::size_t lines = 0;
  std::istringstream in(text);
  // The count goes up in the loop's step, once for each line read.
  for (std::string line; std::getline(in, line); ++lines) longest = std::max(longest, line.size());
  return {longest, lines};
}

// Help on a pipe is 80 columns wide whatever COLUMNS says: it is meant for
// a terminal's width only.
TEST_F(CliTest, HelpOfTheToolFitsOneScreen) {
  // The three ways to ask for help each run with COLUMNS=200. stdout is a file, so each must still
  // fit 80 columns and 40 lines.
  for (const Args& args : {Args{"--help"}, Args{"help"}, Args{"-h"}}) {
    const CliResult r = RunCliWithEnvironment(args, m_runtime, {"COLUMNS=200"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    const auto [longest, lines] = Extent(r.out);
    EXPECT_LE(longest, 80U) << r.out;
    EXPECT_LE(lines, 40U) << r.out;
    for (const char* command :
         {"ports", "read", "write", "export", "import", "decode", "detect", "provision", "monitor"}) {
      // Each command must appear at the start of a line indented by two spaces, with a space after
      // its name.
      EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    }
  }
}

// Checks that each command's help begins with its own usage line and fits 80 columns, with none of
// the listed marks in it. `help <command>` must print the same text.
TEST_F(CliTest, HelpOfEachCommandIsItsOwnEitherWay) {
  for (const char* command :
       {"ports", "read", "write", "export", "import", "decode", "detect", "provision", "monitor"}) {
    const CliResult r = RunCliWithEnvironment({command, "--help"}, m_runtime, {"COLUMNS=200"});
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_EQ(r.err, "");
    // The usage line must name this very command.
    EXPECT_TRUE(r.out.starts_with(std::string("Usage: vesk7t-cli ") + command + " ")) << r.out;
    EXPECT_LE(Extent(r.out).first, 80U) << r.out;
    // None of these marks may appear anywhere in a command's help.
    for (const char* mark : {":UINT", ":POSITIVE", "in [", "REQUIRED", "(Env:", "Exit status"}) {
      EXPECT_EQ(r.out.find(mark), std::string::npos) << command << ": " << mark;
    }
    // This run goes through Cli without COLUMNS=200, so the match also shows that COLUMNS makes no
    // difference.
    const CliResult asked = Cli({"help", command});
    EXPECT_EQ(asked.exitCode, 0) << command;
    EXPECT_EQ(asked.out, r.out) << command;
  }
}

// Each row gives a name for the test, the arguments, the stdin for an import from "-", and the
// message expected after the tool's name.
struct RefusedInput {
  const char* name;
  Args args;
  std::string input;  // stdin, for import -
  const char* message;
};

// The parameterised suite runs on the CliTest fixture.
class RefusedBeforeThePortIsOpened : public CliTest,
                                     public ::testing::WithParamInterface<RefusedInput> {};

// COM253 leads nowhere: had the port been tried, the status would be 3.
TEST_P(RefusedBeforeThePortIsOpened, WithStatus2AndOneLine) {
  // Each row must end with kInvalidValue and exactly one stderr line, the message after
  // "vesk7t-cli: ", with nothing on stdout.
  const CliResult r = Cli(GetParam().args, GetParam().input);
  EXPECT_EQ(r.exitCode, kInvalidValue) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: " + std::string(GetParam().message) + "\n");
  EXPECT_EQ(r.out, "");
}

// The write targets COM253, with the row's options after the port.
Args Write(Args options) {
  Args args = {"write", "-p", "COM253"};
  args.insert(args.end(), options.begin(), options.end());
  return args;
}
// This import reads its profile from stdin.
const Args kImport = {"import", "-p", "COM253", "-"};

// The default profile is changed by `edit` and dumped compactly, ready for stdin.
std::string Profile(const std::function<void(Json&)>& edit) {
  Json profile = DefaultProfile();
  edit(profile);
  return profile.dump();
}

// Worked cases: "AF AF ZZ" joined by spaces has the first Z at character 7, counting from 1. 2 ×
// 4097 digits make 4097 bytes, one past the limit. Four ports from 65533 would need ids up to
// 65536, so the highest start allowed is 65535 − 3 = 65532. The truncated profile stops after 34
// characters, inside the key "vers", and the error is reported at column 35.
INSTANTIATE_TEST_SUITE_P(
    Cli, RefusedBeforeThePortIsOpened,
    ::testing::Values(
        RefusedInput{"PowerOutOfRange", Write({"--power", "8"}), "",
                     "--power: \"8\" is not allowed: give one of 1, 2, 3, 4, 5, 6, 7"},
        RefusedInput{"BandwidthNotInTable", Write({"--bw", "100"}), "",
                     "--bw: \"100\" is not allowed: give one of 62.5, 125, 250, 500"},
        RefusedInput{"SpreadingFactorNotANumber", Write({"--sf", "eleven"}), "",
                     "--sf: \"eleven\" is not allowed: give one of 7, 8, 9, 10, 11, 12"},
        RefusedInput{"FrequencyInTheGap", Write({"--freq", "120"}), "",
                     "--freq: 120 MHz is not allowed: frequencies are 0 to below 100 MHz and 140 to "
                     "990 MHz, with at most two decimals"},
        RefusedInput{"FrequencyAbove990", Write({"--freq", "990.01"}), "",
                     "--freq: 990.01 MHz is not allowed: frequencies are 0 to below 100 "
                     "MHz and 140 to 990 MHz, with at most two decimals"},
        RefusedInput{"FrequencyThreeDecimals", Write({"--freq", "434.005"}), "",
                     "--freq: 434.005 MHz has more than two decimals: frequencies are 0 to below 100 "
                     "MHz and 140 to 990 MHz, with at most two decimals"},
        RefusedInput{"FrequencyEchoedAsWritten", Write({"--freq", "868.555"}), "",
                     "--freq: 868.555 MHz has more than two decimals: frequencies are 0 to below 100 "
                     "MHz and 140 to 990 MHz, with at most two decimals"},
        RefusedInput{"NodeIdTooLarge", Write({"--node", "65536"}), "",
                     "--node: \"65536\" is not allowed: give a whole number from 0 to 65535"},
        RefusedInput{"ModeUnknown", Write({"--mode", "relay"}), "",
                     "--mode: \"relay\" is not allowed: give one of standard, central, node"},
        RefusedInput{"PortZero",
                     {"read", "-p", "COM0"},
                     "",
                     "-p/--port: \"COM0\" is no port: give COM1 to COM255, a number from 1 to 255, "
                     "or a device path such as /dev/ttyUSB0"},
        RefusedInput{"PcParity",
                     {"read", "-p", "COM253", "--parity", "mark"},
                     "",
                     "--parity: \"mark\" is not allowed: give none, odd or even"},
        RefusedInput{
            "GarbageHex", {"decode", "AF", "AF", "ZZ"}, "", "not hex bytes: \"Z\" at character 7"},
        RefusedInput{"OddHex",
                     {"decode", "AFA"},
                     "",
                     "not hex bytes: a lone hex digit \"A\" at character 3 (every byte is two digits)"},
        RefusedInput{"DecodeMoreThan4096Bytes",
                     {"decode", std::string(2 * 4097, 'A')},
                     "",
                     "more than 4096 bytes: decode explains a frame (at most 266 bytes) and the bytes "
                     "around it"},
        // Text from the command line is quoted with its control characters
        // escaped, so it cannot drive the terminal the message goes to.
        RefusedInput{"HexWithTerminalControls",
                     {"decode", "AF", "\x1b[2J"},
                     "",
                     "not hex bytes: \"\\x1B\" at character 4"},
        RefusedInput{"ModeWithTerminalControls", Write({"--mode", "\x1b[31m\xc2\x9b"}), "",
                     "--mode: \"\\x1B[31m\\u009B\" is not allowed: give one of standard, central, node"},
        RefusedInput{"PortWithTerminalControls",
                     {"read", "-p", "COM\x1b[2J"},
                     "",
                     "-p/--port: \"COM\\x1B[2J\" is no port: give COM1 to COM255, a number from 1 to "
                     "255, or a device path such as /dev/ttyUSB0"},
        RefusedInput{"PcParityNotUtf8",
                     {"read", "-p", "COM253", "--parity", "\xff\x1b"},
                     "",
                     "--parity: \"\\xFF\\x1B\" is not allowed: give none, odd or even"},
        // A whole number on the command line is digits only.
        RefusedInput{"NodeIdMinusZero", Write({"--node", "-0"}), "",
                     "--node: \"-0\" is not allowed: give a whole number from 0 to 65535"},
        RefusedInput{"ProfileTruncated", kImport, R"({"format": "vesk7t-profile", "vers)",
                     "standard input: not a JSON profile: parse error at line 1, column 35: syntax error while "
                     "parsing object key - invalid string: missing closing quote; last read: "
                     "'\"vers'; expected string literal"},
        RefusedInput{"ProfileArray", kImport, "[1, 2]", "standard input: a profile is one JSON object, not array"},
        RefusedInput{"ProfileUnknownKey", kImport, Profile([](Json& p) { p["frequncy_mhz"] = 434.0; }),
                     "standard input: unknown key \"frequncy_mhz\": did you mean \"frequency_mhz\"?"},
        RefusedInput{"ProfileKeyFarFromAny", kImport, Profile([](Json& p) { p["colour"] = 1; }),
                     "standard input: unknown key \"colour\""},
        RefusedInput{"ProfileMissingKey", kImport, Profile([](Json& p) { p.erase("net_id"); }),
                     "standard input: the key \"net_id\" is missing"},
        RefusedInput{"ProfileWrongFormat", kImport,
                     Profile([](Json& p) { p["format"] = "other-profile"; }),
                     "standard input: \"format\": \"other-profile\" is not \"vesk7t-profile\""},
        RefusedInput{"ProfileNewerVersion", kImport, Profile([](Json& p) { p["version"] = 2; }),
                     "standard input: \"version\": 2 is newer than this tool reads (1)"},
        RefusedInput{"ProfileWrongType", kImport, Profile([](Json& p) { p["node_id"] = "12"; }),
                     "standard input: \"node_id\": \"12\" is a string where a number belongs: give a whole "
                     "number from 0 to 65535"},
        RefusedInput{"ProfileNumberAsString", kImport, Profile([](Json& p) { p["power"] = "5"; }),
                     "standard input: \"power\": \"5\" is a string where a number belongs: give one of 1, 2, "
                     "3, 4, 5, 6, 7, or {\"code\": N}"},
        RefusedInput{"ProfileNameAsNumber", kImport, Profile([](Json& p) { p["mode"] = 1; }),
                     "standard input: \"mode\": 1 is a number where a name belongs: give one of standard, "
                     "central, node, or {\"code\": N}"},
        RefusedInput{"ProfileNullValue", kImport, Profile([](Json& p) { p["net_id"] = nullptr; }),
                     "standard input: \"net_id\": null is empty (null) where a number belongs: give a whole number "
                     "from 0 to 255"},
        RefusedInput{"ProfileBadCodeObject", kImport, Profile([](Json& p) {
                       // 300 is above 255, the highest code an object may give.
                       p["sleep_s"] = Json{{"code", 300}};
                     }),
                     "standard input: \"sleep_s\": {\"code\":300} is not allowed: an object must be {\"code\": "
                     "N}, N from 0 to 255"},
        RefusedInput{"ProfileValueNotInTable", kImport, Profile([](Json& p) { p["breath_ms"] = 3; }),
                     "standard input: \"breath_ms\": 3 is not allowed: give one of 2, 4, 8, 16, 32, 64, or "
                     "{\"code\": N}"},
        RefusedInput{"ProfileEditedMhzOutOfRange", kImport,
                     Profile([](Json& p) { p["frequency_mhz"] = 120.0; }),
                     "standard input: \"frequency_mhz\": 120 MHz is not allowed: frequencies are 0 to below 100 "
                     "MHz and 140 to 990 MHz, with at most two decimals"},
        RefusedInput{"ProvisionPortNamedTwice",
                     {"provision", "--profile", "-", "COM253", "COM252", "253"},
                     DefaultProfile().dump(),
                     "the port 253 is named twice (also as COM253): give each port once"},
        RefusedInput{"ProvisionNodeIdsPastTheLast",
                     {"provision", "--profile", "-", "--node-from", "65533", "COM250", "COM251",
                      "COM252", "COM253"},
                     DefaultProfile().dump(),
                     "--node-from: \"65533\" is not allowed: with 4 ports give a whole number from 0 "
                     "to 65532 (node ids end at 65535)"},
        RefusedInput{"ProvisionBadProfile",
                     {"provision", "--profile", "-", "COM253"},
                     Profile([](Json& p) { p["power"] = 9; }),
                     "standard input: \"power\": 9 is not allowed: give one of 1, 2, 3, 4, 5, 6, 7, or "
                     "{\"code\": N}"}),
    test_support::RowName<RefusedInput>);

}  // namespace
