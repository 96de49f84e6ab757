#include "tools/cli/commands.h"

#include "tools/cli/decode_command.h"
#include "tools/cli/detect_command.h"
#include "tools/cli/monitor_command.h"
#include "tools/cli/ports_command.h"
#include "tools/cli/provision_command.h"
#include "tools/cli/read_command.h"
#include "tools/cli/write_command.h"

namespace cli {

std::vector<Runner> AddCommands(CLI::App& app) {
  // A braced list is evaluated in order: the order of --help.
  return {
      AddPortsCommand(app),  AddReadCommand(app),      AddWriteCommand(app),
      AddExportCommand(app), AddImportCommand(app),    AddDecodeCommand(app),
      AddDetectCommand(app), AddProvisionCommand(app), AddMonitorCommand(app),
  };
}

}  // namespace cli
