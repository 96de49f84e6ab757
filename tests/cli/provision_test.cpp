// vesk7t-cli provision end to end: one profile written to eight emulated
// modules at once, each checked afterwards by its own read.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frames/frame_layout.h"
#include "tests/cli/cli_test_fixture.h"

namespace {

using namespace cli_test;

using Port = test_support::EmulatorProcess::Port;

constexpr std::size_t kModules = 8;
// Where the unreachable module listens: code 7 is 57600 Bd, so nothing sent at 9600 reaches it.
constexpr const char* kUnreachableRateCode = "7";
constexpr int kNodeIdBefore = 9;

class ProvisionTest : public CliTest {
 protected:
  // Starts the modules, each listening at its own UART's rate only, as a real
  // one does: 9600 Bd, except the one at `unreachable`. The ports are named
  // every way the tool takes: COM<n>, <n> and the device path.
  std::vector<std::string> StartModules(std::optional<std::size_t> unreachable = std::nullopt) {
    const Args options = {"--node", std::to_string(kNodeIdBefore)};
    const std::size_t reachable = unreachable ? kModules - 1 : kModules;
    std::vector<Port> started = StartModule(options, true, reachable).Ports();
    if (unreachable) {
      Args deaf = options;
      deaf.insert(deaf.end(), {"--module-baud-code", kUnreachableRateCode});
      started.insert(started.begin() + static_cast<std::ptrdiff_t>(*unreachable),
                     StartModule(deaf, true).Ports().front());
    }
    std::vector<std::string> ports;
    for (std::size_t i = 0; i < started.size(); ++i) {
      ports.push_back(i == 1   ? std::to_string(started[i].number)
                      : i == 2 ? started[i].device
                               : started[i].Name());
    }
    return ports;
  }

  std::string ProfileFile() const { return WriteFile("field.json", FieldProfile().dump(2)); }

  static Json FieldProfile() {
    Json profile = DefaultProfile();
    profile["frequency_mhz"] = 868.5;
    profile["frequency_code"] = 14229540;
    profile["net_id"] = 7;
    profile["power"] = 5;
    return profile;
  }

  CliResult Provision(const std::vector<std::string>& ports, const Args& options) const {
    Args args = {"provision", "--profile", ProfileFile()};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), ports.begin(), ports.end());
    return Cli(args);
  }

  // Provision with `options` of eight modules, each answering 2 s after a
  // request, stopped by SIGTERM once every write request has come; `ports`
  // gets their names.
  CliResult StoppedWhileEveryWriteIsUnderWay(const Args& options, std::vector<std::string>& ports) {
    for (const Port& port : StartModule({"--delay", "2000"}, false, kModules).Ports()) {
      ports.push_back(port.Name());
    }
    Args args = {"provision", "--profile", ProfileFile(), "--timeout", "20000"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), ports.begin(), ports.end());
    CliProcess cli(args, m_runtime);
    EXPECT_TRUE(AwaitInModuleLog("write request", kModules)) << ModuleLog();
    cli.Signal(SIGTERM);
    return cli.Finish();
  }

  // What an independent read finds on `port`.
  Json Held(const std::string& port, const Args& options = {}) const {
    Args args = {"read", "-p", port, "--json"};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult r = Cli(args);
    EXPECT_EQ(r.exitCode, 0) << port << ": " << r.err;
    Json held = Json::parse(r.out);
    held.erase("port");
    held.erase("device");
    return held;
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(ProvisionTest, EightModulesGetNodeIds100To107AndEachReadsBackTheProfile) {
  const std::vector<std::string> ports = StartModules();
  const CliResult r = Provision(ports, {"--node-from", "100"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: the records the writes replaced are kept in " + m_runtime +
                       "/state/vesk7t/backups\n");

  // One whole line per module, in the order they finished, then the summary.
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), kModules + 1) << r.out;
  EXPECT_EQ(lines.back(), "8 of 8 modules verified");
  lines.pop_back();
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kModules; ++i) {
    expected.push_back(ports[i] + "  node " + std::to_string(100 + i) + "  verified");
  }
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);

  for (std::size_t i = 0; i < kModules; ++i) {
    Json wanted = FieldProfile();
    wanted["node_id"] = 100 + i;
    EXPECT_EQ(Held(ports[i]).dump(), wanted.dump()) << ports[i];
  }
}

TEST_F(ProvisionTest, AnUnreachableModuleFailsAloneAndTheOthersAreWritten) {
  constexpr std::size_t kUnreachable = 5;
  const std::vector<std::string> ports = StartModules(kUnreachable);
  CliResult r = Provision(ports, {"--node-from", "100", "--json", "--timeout", "500"});
  EXPECT_EQ(r.exitCode, kNoAnswer) << r.err;
  const std::string why = ports[kUnreachable] +
                          ": no answer within 500 ms; 9600 Bd (the default): is the module at another "
                          "baud rate? try --detect";
  EXPECT_EQ(WithoutKeptLines(r.err),
            "vesk7t-cli: provision: 7 of 8 modules verified; the first failure named: " + why + "\n");

  // The JSON array alone on stdout, one object per port in the order named.
  const Json results = Json::parse(r.out);
  ASSERT_EQ(results.size(), kModules) << r.out;
  for (std::size_t i = 0; i < kModules; ++i) {
    const bool reached = i != kUnreachable;
    // JSON names a port typed as a number COM<n>.
    const bool number = ports[i].find_first_not_of("0123456789") == std::string::npos;
    Json expected = {{"port", number ? "COM" + ports[i] : ports[i]},
                     {"node_id", 100 + i},
                     {"verified", reached},
                     {"exit_code", reached ? 0 : kNoAnswer},
                     {"message", reached ? Json(nullptr) : Json(why)},
                     {"error", reached ? Json(nullptr) : Json(why)},
                     {"from_now_on", reached ? Json{{"baud", 9600}, {"parity", "none"}} : Json(nullptr)}};
    Json got;
    for (const auto& [key, value] : expected.items()) got[key] = results[i].value(key, Json());
    EXPECT_EQ(got.dump(), expected.dump());
    EXPECT_EQ(results[i].value("written", false), reached) << results[i].dump();
    if (reached) {
      EXPECT_EQ(Held(ports[i])["node_id"], 100 + i) << ports[i];
    }
  }
  EXPECT_EQ(Held(ports[kUnreachable], {"-b", "57600"})["node_id"], kNodeIdBefore) << "nothing reached it";

  // Plain output: the summary lists the failure with its status, once.
  r = Provision(ports, {"--node-from", "200", "--timeout", "500"});
  EXPECT_EQ(r.exitCode, kNoAnswer) << r.err;
  EXPECT_EQ(WithoutKeptLines(r.err), "vesk7t-cli: provision: the first failure named: " + why + "\n");
  EXPECT_NE(r.out.find(ports[kUnreachable] + "  node 205  no answer (4): " + why + "\n"), std::string::npos)
      << r.out;
  EXPECT_TRUE(
      r.out.ends_with("\n7 of 8 modules verified; failed: " + ports[kUnreachable] + " (4 no answer)\n"))
      << r.out;
}

// With --detect each port first finds its module's setting: the one at 57600
// is written there and follows the profile's 9600 (margins as detect's tests
// use: a try at a wrong setting costs the margin, one at the right one never
// misses its answer on a loaded machine).
TEST_F(ProvisionTest, WithDetectAModuleAtAnotherRateIsFoundWrittenAndMovedToTheProfilesRate) {
  constexpr std::size_t kElsewhere = 5;
  const std::vector<std::string> ports = StartModules(kElsewhere);
  const CliResult r = Provision(ports, {"--node-from", "100", "--detect", "--margin", "1000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(ports[kElsewhere] + "  node 105  verified, from now on at 9600 Bd, parity none\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(ports[0] + "  node 100  verified\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n8 of 8 modules verified\n")) << r.out;
  EXPECT_EQ(Held(ports[kElsewhere])["node_id"], 105);
}

// "COM<n>", the whole of `text`.
bool IsComName(std::string_view text) {
  return text.starts_with("COM") && text.size() > 3 &&
         text.find_first_not_of("0123456789", 3) == std::string_view::npos;
}

// One whole line of the search's progress ("COM5: 9600 Bd, parity none:
// answers") or one whole message of the tool ("vesk7t-cli: COM5: ...").
bool IsWholeLine(std::string_view line) {
  if (line.starts_with("vesk7t-cli: ")) {
    const std::string_view rest = line.substr(std::string_view("vesk7t-cli: ").size());
    const std::size_t colon = rest.find(": ");
    return colon != std::string_view::npos && IsComName(rest.substr(0, colon));
  }
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos || !IsComName(line.substr(0, colon))) return false;
  const std::string_view rest = line.substr(colon + 2);
  const std::size_t digits = rest.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  for (const char* parity : {"none", "even", "odd"}) {
    for (const char* outcome : {"answers", "no answer"}) {
      if (rest.substr(digits) == std::string(" Bd, parity ") + parity + ": " + outcome) return true;
    }
  }
  return false;
}

// At a terminal the search shows its progress, each try as one whole line,
// also while several ports are searched at once.
TEST_F(ProvisionTest, WithDetectAtATerminalTheProgressOfEachPortComesInWholeLines) {
  const std::vector<Port> here = StartModule({}, true, 2).Ports();
  const Port elsewhere = StartModule({"--module-baud-code", kUnreachableRateCode}, true).Ports().front();
  const CliResult r =
      cli_test::RunCliWithTerminal({"provision", "--profile", ProfileFile(), "--detect", "--margin",
                                    "1000", here[0].Name(), here[1].Name(), elsewhere.Name()},
                                   m_runtime);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& line : Lines(WithoutKeptLines(r.err))) {
    EXPECT_TRUE(IsWholeLine(line)) << "\"" << line << "\" in:\n" << r.err;
  }
  for (const char* tried :
       {": 9600 Bd, parity none: no answer\n", ": 115200 Bd, parity none: no answer\n",
        ": 57600 Bd, parity none: answers\n"}) {
    EXPECT_NE(r.err.find(elsewhere.Name() + tried), std::string::npos) << r.err;
  }
}

// The status is the first failing port's in the order named, not the first
// to fail: a port that leads nowhere fails at once, the unreachable module
// only after its timeout.
TEST_F(ProvisionTest, TheExitStatusIsThatOfTheFirstFailingPortNamed) {
  const std::string unreachable = StartModule({"--module-baud-code", kUnreachableRateCode}, true).Name();
  const std::string nowhere = "COM254";
  CliResult r = Provision({unreachable, nowhere}, {"--timeout", "300"});
  EXPECT_EQ(r.exitCode, kNoAnswer) << r.err;
  EXPECT_TRUE(r.out.ends_with("0 of 2 modules verified; failed: " + unreachable + " (4 no answer), " +
                              nowhere + " (3 port failed)\n"))
      << r.out;
  r = Provision({nowhere, unreachable}, {"--timeout", "300"});
  EXPECT_EQ(r.exitCode, kPortFailed) << r.err;
}

// Every module answers 2 s after a request, so the signal comes while all
// eight wait for their echoes, longer than an echo takes on the line: no
// read-back goes out, and each module is reported as written, not verified.
TEST_F(ProvisionTest, AStopSignalLetsEveryWriteUnderWayEndAndSaysWhatEachModuleGot) {
  std::vector<std::string> ports;
  const CliResult r = StoppedWhileEveryWriteIsUnderWay({"--node-from", "100"}, ports);
  EXPECT_EQ(r.exitCode, kInterrupted) << r.err;
  EXPECT_EQ(WithoutKeptLines(r.err),
            "vesk7t-cli: provision: interrupted by SIGTERM\n");

  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), kModules + 1) << r.out;
  EXPECT_TRUE(
      lines.back().starts_with("0 of 8 modules verified; failed: " + ports[0] + " (130 interrupted), "))
      << r.out;
  lines.pop_back();
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kModules; ++i) {
    expected.push_back(ports[i] + "  node " + std::to_string(100 + i) + "  interrupted (130): " +
                       ports[i] + ": interrupted by SIGTERM: written, not verified");
  }
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  // Each module was read once, before its write (a write's echo passes for
  // its answer on a line that echoes), and none read back after the signal.
  EXPECT_EQ(CountInModuleLog("read request"), kModules) << ModuleLog();

  // Each holds its record: read back all at once, each answer as slow as before.
  std::vector<std::unique_ptr<CliProcess>> reads;
  for (const std::string& port : ports) {
    reads.push_back(std::make_unique<CliProcess>(
        Args{"read", "-p", port, "--json", "--timeout", "20000"}, m_runtime));
  }
  for (std::size_t i = 0; i < kModules; ++i) {
    const CliResult read = reads[i]->Finish();
    ASSERT_EQ(read.exitCode, 0) << ports[i] << ": " << read.err;
    Json held = Json::parse(read.out);
    held.erase("port");
    held.erase("device");
    Json wanted = FieldProfile();
    wanted["node_id"] = 100 + i;
    EXPECT_EQ(held.dump(), wanted.dump()) << ports[i];
  }
}

// With --json every port says whether its write went out, however it ended:
// a caller must tell a module never touched from one written and not
// confirmed.
TEST_F(ProvisionTest, WithJsonAStopSignalSaysEveryModuleWasWritten) {
  std::vector<std::string> ports;
  const CliResult r = StoppedWhileEveryWriteIsUnderWay({"--json"}, ports);
  EXPECT_EQ(r.exitCode, kInterrupted) << r.err;
  const Json results = Json::parse(r.out);
  ASSERT_EQ(results.size(), kModules) << r.out;
  for (const Json& result : results) {
    EXPECT_EQ(result.at("exit_code"), kInterrupted) << result.dump();
    EXPECT_EQ(result.at("verified"), false) << result.dump();
    EXPECT_EQ(result.value("changed", false), true) << result.dump();
    EXPECT_EQ(result.value("written", false), true) << result.dump();
  }
}

TEST_F(ProvisionTest, WithJsonEachFailedPortSaysWhetherItsWriteWentOut) {
  using test_support::Failing;
  using test_support::FailsAt;
  struct Failed {
    const char* name;
    test_support::ScriptedLine::Script script;
    int exitCode;
    bool written;
  };
  const std::vector<Failed> cases = {
      {"silent", [](test_support::FarEnd&) {}, kNoAnswer, false},
      {"no echo", FailsAt(frames::kCommandWrite, Failing::kSilent), kNoAnswer, true},
      {"hung up after the write", FailsAt(frames::kCommandWrite, Failing::kHangUp), kPortFailed, true},
      {"hung up before the read-back", FailsAt(frames::kCommandWrite, Failing::kHangUp, true),
       kPortFailed, true},
  };
  std::vector<std::string> ports;
  for (const Failed& c : cases) ports.push_back(StartScriptedLine(c.script).Name());
  const CliResult r = Provision(ports, {"--json", "--timeout", "500"});
  const Json results = Json::parse(r.out);
  ASSERT_EQ(results.size(), cases.size()) << r.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Json& result = results[i];
    EXPECT_EQ(result.at("exit_code"), cases[i].exitCode) << cases[i].name << ": " << result.dump();
    EXPECT_EQ(result.value("written", !cases[i].written), cases[i].written)
        << cases[i].name << ": " << result.dump();
    EXPECT_EQ(result.value("changed", !cases[i].written), cases[i].written)
        << cases[i].name << ": " << result.dump();
  }
}

// A reader that has gone (`provision ... | head -n 0`) stops no module: each
// is written and verified, and the results come on stderr instead.
TEST_F(ProvisionTest, WithStdoutClosedEveryModuleIsVerifiedAndTheResultsGoToStderr) {
  const std::vector<std::string> ports = StartModules();
  Args args = {"provision", "--profile", ProfileFile(), "--node-from", "100"};
  args.insert(args.end(), ports.begin(), ports.end());
  const CliResult r = RunCliWithClosedStdout(args, m_runtime);
  EXPECT_EQ(r.exitCode, kUsage) << r.err;
  for (std::size_t i = 0; i < kModules; ++i) {
    EXPECT_NE(r.err.find(ports[i] + "  node " + std::to_string(100 + i) + "  verified\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Held(ports[i])["node_id"], 100 + i) << ports[i];
  }
  EXPECT_NE(r.err.find("\n8 of 8 modules verified\n"), std::string::npos) << r.err;
  EXPECT_TRUE(
      r.err.ends_with("vesk7t-cli: cannot write to standard output (Broken pipe): the results "
                      "went to standard error\n"))
      << r.err;
}

// Refused before any port is opened: the modules' log shows no open.
TEST_F(ProvisionTest, ARepeatedPortOrNodeIdsPastTheLastAreRefusedBeforeAnyPortIsOpened) {
  const std::vector<Port> modules = StartModule({}, false, 2).Ports();
  CliResult r = Provision({modules[0].Name(), modules[1].Name(), modules[0].device}, {});
  EXPECT_EQ(r.exitCode, kInvalidValue) << r.err;
  EXPECT_EQ(r.err, "vesk7t-cli: the port " + modules[0].device + " is named twice (also as " +
                       modules[0].Name() + "): give each port once\n");
  EXPECT_EQ(r.out, "");

  r = Provision({modules[0].Name(), modules[1].Name()}, {"--node-from", "65535"});
  EXPECT_EQ(r.exitCode, kInvalidValue) << r.err;
  EXPECT_EQ(r.err,
            "vesk7t-cli: --node-from: \"65535\" is not allowed: with 2 ports give a whole number from "
            "0 to 65534 (node ids end at 65535)\n");
  EXPECT_EQ(r.out, "");

  EXPECT_EQ(ModuleLog().find("port opened"), std::string::npos) << ModuleLog();
}

}  // namespace
