// read and export: one Read All, printed or kept as a profile.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "tools/cli/commands.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/line_options.h"
#include "tools/cli/module_link.h"
#include "tools/cli/profile.h"
#include "tools/cli/record_output.h"

namespace cli {

namespace {

// The module's record, and with --detect the setting it answered at. The
// search's own Read All is the read.
Found ReadModule(const CheckedLine& checked) {
  const OpenedLine opened = OpenLine(checked);
  if (opened.found) return *opened.found;
  return {opened.link->Line(), opened.link->Exchange(ReadRequest()).payload};
}

// The profile goes to a file next to `path` first, so that a failed export
// never leaves a half-written or empty profile behind.
class ProfileFile {
 public:
  explicit ProfileFile(const std::string& path) : m_path(path), m_temporary(path + ".part") {
    m_out.open(m_temporary, std::ios::out | std::ios::trunc);
    if (!m_out) {
      throw Failure(ExitStatus::kInvalidValue, "-o/--output: cannot write " + m_temporary);
    }
  }
  ~ProfileFile() {
    if (!m_done) {
      std::error_code ignored;
      std::filesystem::remove(m_temporary, ignored);
    }
  }
  void Write(const std::string& text) {
    m_out << text;
    m_out.close();
    std::error_code error;
    if (m_out.fail())
      throw Failure(ExitStatus::kInvalidValue, "-o/--output: cannot write " + m_temporary);
    std::filesystem::rename(m_temporary, m_path, error);
    if (error)
      throw Failure(ExitStatus::kInvalidValue, "-o/--output: " + m_path + ": " + error.message());
    m_done = true;
  }

 private:
  std::string m_path;
  std::string m_temporary;
  std::ofstream m_out;
  bool m_done = false;
};

}  // namespace

Runner AddReadCommand(CLI::App& app) {
  struct Arguments : JsonArguments {
    LineArguments line;
  };
  Subcommand<Arguments> command(
      app, "read", "Read all parameters of the module once (Read All) and print them in human units.");
  AddLineOptions(command.app, command.args->line);
  command.AddJsonFlag(
      "print one profile object with \"port\" added (and with --detect \"baud\" and "
      "\"parity\", the setting found)");
  return command.Runs([](const Arguments& args) {
    const CheckedLine checked = CheckLineArguments(args.line);
    const Found read = ReadModule(checked);
    if (args.json) {
      Json profile = ProfileOf(read.payload);
      profile["port"] = checked.port.text;
      if (checked.detect) profile.update(SettingJson(read.setting));
      std::cout << profile.dump(2) << '\n';
    } else {
      PrintRecord(std::cout, read.payload);
    }
  });
}

Runner AddExportCommand(CLI::App& app) {
  struct Arguments {
    LineArguments line;
    std::string output;
  };
  Subcommand<Arguments> command(app, "export",
                                "Read the module and write its profile (JSON) to stdout or a file.");
  AddLineOptions(command.app, command.args->line);
  command.app
      .add_option("-o,--output", command.args->output, "write the profile to FILE instead of stdout")
      ->type_name("FILE");
  return command.Runs([](const Arguments& args) {
    const CheckedLine checked = CheckLineArguments(args.line);
    std::unique_ptr<ProfileFile> file;
    if (!args.output.empty() && args.output != "-") file = std::make_unique<ProfileFile>(args.output);
    const std::string text = ProfileOf(ReadModule(checked).payload).dump(2) + "\n";
    if (file) {
      file->Write(text);
    } else {
      std::cout << text;
    }
  });
}

}  // namespace cli
