#include "tools/cli/read_command.h"

#include <memory>
#include <sstream>

#include "platform/output_file.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/interruption.h"
#include "tools/cli/line_options.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/output.h"
#include "tools/cli/port_argument.h"
#include "tools/cli/profile.h"
#include "tools/cli/record_output.h"

namespace cli {

namespace {

struct ModuleRead {
  Found found;  // the record, and the setting it was read at
  Json port;    // the port's facts (see PortJson)
};

// The module's record, and with --detect the setting it answered at. The
// search's own Read All is the read.
ModuleRead ReadModule(const CheckedLine& checked) {
  const OpenedLine opened = OpenLine(checked);
  if (opened.found) return {*opened.found, opened.port};
  SetStep(kStepReading);
  return {{opened.link->Line(), FirstAnswerTo(checked, *opened.link, ReadRequest()).payload},
          opened.port};
}

// -o's file or stream, looked at before the port is opened: a path that
// cannot take the profile is refused then (the port itself among them), and
// a FIFO waits for its reader there. A file is replaced whole or not at all
// (see platform::OutputFile).
std::unique_ptr<platform::OutputFile> OpenOutput(const std::string& path, const PortArgument& port) {
  const platform::OutputFile::Avoided line{PortIdentity(port),
                                           "the port being read (" + PortNameOf(port) +
                                               "): its profile would go down its own line"};
  platform::Result<std::unique_ptr<platform::OutputFile>> opened =
      platform::OutputFile::Open(path, platform::OutputFile::Use::kOutput, {line});
  if (!opened.ok()) throw Failure(ExitStatus::kInvalidValue, "-o/--output: " + opened.error.text);
  return std::move(opened.value);
}

}  // namespace

void RunRead(const ReadArguments& args) {
  const CheckedLine checked = CheckLineArguments(args.line);
  const ModuleRead module = ReadModule(checked);
  const Found& read = module.found;
  if (args.json) {
    Json profile = ProfileOf(read.payload);
    profile.update(module.port);
    if (checked.detect) profile.update(SettingJson(read.setting));
    PrintJson(profile);
  } else {
    std::ostringstream text;
    PrintRecord(text, read.payload);
    PrintResult(text.str());
  }
}

Runner AddReadCommand(CLI::App& app) {
  Subcommand<ReadArguments> command(
      app, "read", "Read all parameters of the module once (Read All) and print them in human units.");
  AddLineOptions(command.app, command.args->line, PortChoice::kOnlyFreeWhenNone);
  command.AddJsonFlag(
      "print one profile object with \"port\" and \"device\" added (\"by_id\" and "
      "\"usb_serial\" where known; with --detect \"baud\" and \"parity\", the setting found)");
  return command.Runs(RunRead);
}

void RunExport(const ExportArguments& args) {
  const CheckedLine checked = CheckLineArguments(args.line);
  if (args.output.empty() || args.output == "-") {
    PrintJson(ProfileOf(ReadModule(checked).found.payload));
    return;
  }
  const std::unique_ptr<platform::OutputFile> file = OpenOutput(args.output, checked.port);
  std::string text;
  try {
    text = JsonText(ProfileOf(ReadModule(checked).found.payload));
  } catch (const Failure& failure) {
    // Stopped before the record came: what matters is that the file is not made.
    if (failure.Status() == ExitStatus::kInterrupted) throw Interruption(args.output, "not written");
    throw;
  }
  // Read, but stopped: the file is not made.
  StopIfInterrupted(args.output, "not written");
  if (const platform::Error written = file->WriteWhole(text); !written.ok()) {
    throw Failure(ExitStatus::kInvalidValue, "-o/--output: " + written.text);
  }
}

Runner AddExportCommand(CLI::App& app) {
  Subcommand<ExportArguments> command(
      app, "export", "Read the module and write its profile (JSON) to stdout or a file.");
  AddLineOptions(command.app, command.args->line, PortChoice::kOnlyFreeWhenNone);
  command.app
      .add_option("-o,--output", command.args->output,
                  "write the profile to FILE instead of stdout: a regular file is replaced whole "
                  "(through a temporary file beside it) or not at all; a FIFO or a device is "
                  "written into")
      ->type_name("FILE");
  command.AddJsonFlag(
      "on a failure, print the failure object on stdout too (the profile is JSON without it)");
  return command.Runs(RunExport);
}

}  // namespace cli
