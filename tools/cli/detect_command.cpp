/*
 * Runs the detect command: it checks the port, records each step and the port for the failure
 * report, opens a link at the setting the search order puts first, and searches the line for
 * settings that answer. An empty result ends the run with NothingAnswers. Otherwise it prints
 * either one JSON object built from the first answer's profile, or text listing each answering
 * setting, the first one's record and a hint for the other commands. AddDetectCommand registers
 * the options that fill DetectArguments and returns the runner that calls RunDetect.
 */
#include "tools/cli/detect_command.h"

#include <optional>
#include <sstream>
#include <vector>

#include "platform/line_settings.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/failure_report.h"
#include "tools/cli/line_options.h"
#include "tools/cli/line_search.h"
#include "tools/cli/link_failures.h"
#include "tools/cli/output.h"
#include "tools/cli/port_argument.h"
#include "tools/cli/profile.h"
#include "tools/cli/record_output.h"

namespace cli {

void RunDetect(const DetectArguments& args) {
  // kOnlyFreeWhenNone lets an empty port text fall through to a guessed port in CheckPort instead
  // of a parse of the empty text.
  const PortArgument port = CheckPort(args.port, PortChoice::kOnlyFreeWhenNone);
  SetStep(kStepOpening);
  Learn(PortJson(port));
  // The link starts at the first setting of the search order, with a fixed 1000 ms timeout,
  // whatever -b, --parity or the environment say.
  const std::unique_ptr<ModuleLink> link = OpenModuleLink(
      port, LineOptions{port.text, SearchOrder().front(), std::chrono::milliseconds(1000), args.trace});
  SetStep(kStepDetecting);
  const std::vector<Found> found = SearchLine(*link, args.all, std::chrono::milliseconds(args.marginMs));
  // An empty list means no setting tried gave an answer; nothing is printed then, and the thrown
  // failure carries the outcome.
  if (found.empty()) throw NothingAnswers(port.text);
  if (args.json) {
    // A profile import takes: the port and the settings found are keys it ignores.
    Json result = ProfileOf(found.front().payload);
    // The port and setting keys are merged over the profile, so any same-named key from the
    // profile is replaced.
    result.update(PortJson(port));
    result.update(SettingJson(found.front().setting));
    // With --all, "answering" lists every found setting in search order, the first one included,
    // beside the top-level baud and parity of the first.
    if (args.all) {
      Json answering = Json::array();
      for (const Found& f : found) answering.push_back(SettingJson(f.setting));
      result["answering"] = answering;
    }
    PrintJson(result);
    return;
  }
  std::ostringstream text;
  // Text output lists every found setting, but only the first one's record follows.
  for (const Found& f : found) {
    text << "answers at " << SettingText(f.setting) << '\n';
  }
  text << '\n';
  PrintRecord(text, found.front().payload);
  // What to give the other commands to reach the module there.
  const LineSetting& first = found.front().setting;
  // The hint always uses the first setting found, the same one the JSON output reports.
  const std::string baud = std::to_string(first.baud);
  const std::string parity(platform::ParityName(first.parity));
  text << "\nnext: give -b " << baud << " --parity " << parity << ", or set " << kBaudVariable << '='
       << baud << ' ' << kParityVariable << '=' << parity << '\n';
  PrintResult(text.str());
}

Runner AddDetectCommand(CLI::App& app) {
  Subcommand<DetectArguments> command(
      app, "detect",
      "Find the baud rate and parity the module answers at (9600, 115200, 57600, 38400, 19200, "
      "4800, 2400, 1200 Bd; parity none, then even, then odd) and print them with its record.");
  // The same PortChoice as in CheckPort, so the help text offers the guessed port that the run
  // actually tries.
  AddPortOption(command.app, command.args->port, PortChoice::kOnlyFreeWhenNone);
  // 24 is the eight rates times the three parities named in the command's description.
  command.app.add_flag("--all", command.args->all,
                       "go on through all 24 settings and list every one that answers");
  command.AddJsonFlag(
      "print the module's profile (import takes it) with \"port\", \"device\", the \"baud\" "
      "and \"parity\" found and, with --all, \"answering\": every setting that answers");
  AddMarginOption(command.app, command.args->marginMs);
  AddTraceOption(command.app, command.args->trace);
  return command.Runs(RunDetect);
}

}  // namespace cli
