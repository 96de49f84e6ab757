#pragma once
// The record a write replaces, kept as a profile before the write is sent,
// so that `vesk7t-cli import -p PORT FILE` puts it back byte for byte. A
// module is never overwritten when its old record could not be kept.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "frames/frames.h"
#include "platform/output_file.h"

namespace cli {

struct BackupArguments {
  std::string file;       // --backup FILE (write, import)
  std::string directory;  // --backup-dir DIR (provision)
  bool none = false;      // --no-backup
};

// --backup FILE (a command that writes one module) or --backup-dir DIR (one
// that writes many), and --no-backup, which excludes it.
void AddBackupOptions(CLI::App& command, BackupArguments& arguments, bool oneModule);

// The directory backups go to by default: <state>/vesk7t/backups, <state>
// being $XDG_STATE_HOME or ~/.local/state (%LOCALAPPDATA% on Windows).
// Failure(kPortFailed) when the system tells no state directory.
std::string DefaultBackupDirectory();

class Backup {
 public:
  // The place made ready before any port is opened: the directory made
  // (private to the user where it is made), or the file looked at.
  // Failure(kPortFailed) "backup: <reason>" when it cannot take a file;
  // nothing with --no-backup.
  static std::optional<Backup> Prepare(const BackupArguments& arguments);

  // Where the records go: the directory, or --backup's file.
  const std::string& Place() const { return m_file ? m_filePath : m_directory; }

  // Keeps `record`, read from the module on `port`, in a new file of the
  // directory (named by UTC time and port, 0600) or in --backup's file. Its
  // path. Failure(kPortFailed) naming the reason
  // when it cannot be kept: then nothing must be written to the module.
  std::string Keep(const Payload& record, const std::string& port) const;

 private:
  Backup() = default;

  std::string m_directory;                       // a new file per record here, or
  std::unique_ptr<platform::OutputFile> m_file;  // --backup's file
  std::string m_filePath;
};

// "20261213T152233.481Z-COM5": the stem of a backup's file name for a record
// of `port` kept at `now`; any character but letters, digits, '.', '-' and
// '_' in the port's name becomes '_' ("/dev/ttyUSB0": "dev_ttyUSB0").
std::string BackupStem(const std::string& port, std::chrono::system_clock::time_point now);

}  // namespace cli
