#pragma once
// The fixture of the vesk7t-cli end-to-end tests: a private runtime
// directory whose port directory the emulated modules publish in and the
// CLI resolves COM<n> through, the modules it started, and the CLI run there.

#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/emulator_process.h"
#include "tests/support/scripted_line.h"
#include "tools/cli/exit_status.h"

namespace cli_test {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Args = std::vector<std::string>;

// The exit statuses as the tool's own table defines them.
constexpr int Status(cli::ExitStatus status) { return static_cast<int>(status); }
inline constexpr int kUsage = Status(cli::ExitStatus::kUsage);
inline constexpr int kInvalidValue = Status(cli::ExitStatus::kInvalidValue);
inline constexpr int kPortFailed = Status(cli::ExitStatus::kPortFailed);
inline constexpr int kNoAnswer = Status(cli::ExitStatus::kNoAnswer);
inline constexpr int kBadAnswer = Status(cli::ExitStatus::kBadAnswer);
inline constexpr int kMismatch = Status(cli::ExitStatus::kMismatch);
inline constexpr int kNotFound = Status(cli::ExitStatus::kNotFound);
inline constexpr int kInterrupted = Status(cli::ExitStatus::kInterrupted);

// A private runtime directory: the CLI's port directory lies inside it, and
// the emulators publish there.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.ok());
    fs::create_directories(PortDirectory());
    ::chmod((m_runtime + "/vesk7t").c_str(), 0700);
    ::chmod(PortDirectory().c_str(), 0700);
  }
  void TearDown() override {
    m_lines.clear();
    m_modules.clear();
  }

  std::string PortDirectory() const { return m_runtime + "/vesk7t/ports"; }

  // Starts an emulated module with `args` (`count` of them in one process,
  // with --count); their traffic goes to the process's log file. It answers
  // at any speed unless `ownRate`: then only at its UART's rate.
  test_support::EmulatorProcess& StartModule(const Args& args, bool ownRate = false,
                                             std::size_t count = 1) {
    Args all = {"--port-dir", PortDirectory(), "--verbose"};
    if (count > 1) all.insert(all.end(), {"--count", std::to_string(count)});
    all.insert(all.end(), args.begin(), args.end());
    m_modules.push_back(std::make_unique<test_support::EmulatorProcess>());
    test_support::EmulatorProcess& module = *m_modules.back();
    if (ownRate) module.KeepItsOwnRate();
    const std::string log = m_runtime + "/module" + std::to_string(m_modules.size()) + ".log";
    testing::AssertionResult started = module.Launch(all, log);
    if (started) started = module.AwaitPortLines(count);
    EXPECT_TRUE(started);
    m_logs.push_back(log);
    return module;
  }
  // A line published in the port directory whose far end `script` drives
  // on its own thread while the test runs the CLI against it: a hostile or
  // broken module (see ScriptedLine). Stopped when the test ends.
  test_support::ScriptedLine& StartScriptedLine(test_support::ScriptedLine::Script script) {
    std::string why;
    std::unique_ptr<test_support::ScriptedLine> line =
        test_support::ScriptedLine::Open(PortDirectory(), why);
    if (!line) throw std::runtime_error("no scripted line: " + why);  // fails the test
    m_lines.push_back(std::move(line));
    m_lines.back()->Run(std::move(script));
    return *m_lines.back();
  }

  std::string ModuleLog(std::size_t index = 0) const {
    return test_support::ReadFileText(m_logs.at(index));
  }
  // How often the log of module process `index` holds `text` now.
  std::size_t CountInModuleLog(const std::string& text, std::size_t index = 0) const {
    const std::string log = ModuleLog(index);
    std::size_t found = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
  }
  // Waits until the log of module process `index` holds `text` `times` times
  // (the modules' requests have arrived); false when it does not in time.
  bool AwaitInModuleLog(const std::string& text, std::size_t times = 1, std::size_t index = 0) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
      if (CountInModuleLog(text, index) >= times) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  CliResult Cli(const Args& args, const std::string& input = "") const {
    return cli_test::RunCli(args, m_runtime, input);
  }

  // read --json of `port`, as parsed JSON; fails the test when it does not work.
  Json ReadJson(const std::string& port) const {
    const CliResult r = Cli({"read", "-p", port, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Json::parse(r.out);
  }

  std::string WriteFile(const std::string& name, const std::string& text) const {
    const std::string path = m_runtime + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  test_support::ScratchDirectory m_scratch{"cli-test"};
  const std::string m_runtime = m_scratch.Path();  // a private runtime directory
  std::vector<std::unique_ptr<test_support::EmulatorProcess>> m_modules;
  std::vector<std::unique_ptr<test_support::ScriptedLine>> m_lines;
  std::vector<std::string> m_logs;
};

// `err` without the lines that say where the records a write replaced were
// kept: their file names carry the time.
inline std::string WithoutKeptLines(const std::string& err) {
  std::string kept;
  std::size_t at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    if (line.find(": the record it held is kept in ") == std::string::npos &&
        line.find(": the records the writes replaced are kept in ") == std::string::npos) {
      kept += line;
    }
    at = end;
  }
  return kept;
}

// The window's defaults as a profile.
inline Json DefaultProfile() {
  return Json::parse(R"({"format": "vesk7t-profile", "version": 1, "module_baud": 9600,
    "module_parity": "none", "frequency_mhz": 434.0, "frequency_code": 7110674,
    "spreading_factor": 11, "mode": "standard", "bandwidth_khz": 125, "node_id": 0,
    "net_id": 0, "power": 7, "sleep_s": 2, "breath_ms": 32})");
}

}  // namespace cli_test
