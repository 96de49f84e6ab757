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
#include "platform/private_files.h"
#include "tools/cli/parameters.h"
#include "tools/cli/port_argument.h"

namespace cli {

struct BackupArguments {
  std::optional<std::string> file;       // --backup FILE (write, import)
  std::optional<std::string> directory;  // --backup-dir DIR (provision)
  bool none = false;                     // --no-backup
};

// --backup FILE (a command that writes one module) or --backup-dir DIR (one
// that writes many), and --no-backup, which excludes it.
void AddBackupOptions(CLI::App& command, BackupArguments& arguments, bool oneModule);

class Backup {
 public:
  // The place made ready before any port is opened: the directory made
  // (private to the user where it is made) and opened, or the file looked
  // at. --backup takes a regular file or a new name, never `profile` (the
  // profile being imported) nor this program's own standard streams:
  // Failure(kInvalidValue) "--backup: <file>: <why>" otherwise, and for an
  // empty name. Failure(kPortFailed) "backup: <reason>" when the place
  // cannot take a file (a directory that is a link, or that others may
  // write into, among them); nothing with --no-backup.
  static std::optional<Backup> Prepare(const BackupArguments& arguments, const std::string& profile = "");

  // Where the records go: the directory, or --backup's file.
  const std::string& Place() const { return m_file ? m_filePath : m_directoryPath; }

  // Keeps `record`, read from the module on `port`, with what `portFacts`
  // (PortJson) tell of its device and adapter, in a new file of the
  // directory (named by UTC time and port, 0600) or in --backup's file. Its
  // path. Failure(kPortFailed) naming the reason when it cannot be kept:
  // then nothing must be written to the module.
  std::string Keep(const Payload& record, const PortArgument& port, const Json& portFacts) const;

 private:
  Backup() = default;

  std::string m_directoryPath;                   // a new file per record here, or
  platform::PrivateDirectoryHandle m_directory;  //   (opened)
  std::unique_ptr<platform::OutputFile> m_file;  // --backup's file
  std::string m_filePath;
};

// "vesk7t-cli import -p COM5 FILE": the command that puts the record kept in
// `file` back on the module at `port`, the file quoted for a POSIX shell
// where it holds more than letters, digits and "/._-:".
std::string UndoCommand(const PortArgument& port, const std::string& file);

// The longest stem BackupStem gives: the time, '-' and the port's part.
inline constexpr std::size_t kLongestBackupStem = 85;

// "20261213T152233.481Z-COM5": the stem of a backup's file name for a record
// of the port named `port` kept at `now`; any character but letters, digits,
// '.', '-' and '_' in the port's name becomes '_' ("/dev/ttyUSB0":
// "dev_ttyUSB0"), and a long name is cut, a hash of all of it added, to
// keep the stem within kLongestBackupStem.
std::string BackupStem(const std::string& port, std::chrono::system_clock::time_point now);

}  // namespace cli
