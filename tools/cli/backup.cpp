#include "tools/cli/backup.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "platform/private_files.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/output.h"
#include "tools/cli/profile.h"

namespace cli {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw Failure(ExitStatus::kPortFailed, "backup: " + why + " (--no-backup writes without one)");
}

std::string FileNamePart(const std::string& port) {
  std::string part;
  for (const char c : port) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    part += kept ? c : '_';
  }
  const std::size_t first = part.find_first_not_of('_');
  return first == std::string::npos ? "port" : part.substr(first);
}

}  // namespace

void AddBackupOptions(CLI::App& command, BackupArguments& arguments, bool oneModule) {
  CLI::Option* place =
      oneModule ? command
                      .add_option("--backup", arguments.file,
                                  "keep the record the write replaces in FILE (default: a new file in "
                                  "$XDG_STATE_HOME/vesk7t/backups)")
                      ->type_name("FILE")
                : command
                      .add_option("--backup-dir", arguments.directory,
                                  "keep the record each write replaces in a new file in DIR (default: "
                                  "$XDG_STATE_HOME/vesk7t/backups)")
                      ->type_name("DIR");
  command.add_flag("--no-backup", arguments.none, "keep no copy of the record a write replaces")
      ->excludes(place);
}

std::string DefaultBackupDirectory() {
  const platform::Result<std::string> state = platform::UserStateDirectory();
  if (!state.ok()) Refuse("no place for it: " + state.error.text);
  return state.value + "/vesk7t/backups";
}

std::optional<Backup> Backup::Prepare(const BackupArguments& arguments) {
  if (arguments.none) return std::nullopt;
  Backup backup;
  if (!arguments.file.empty()) {
    platform::Result<std::unique_ptr<platform::OutputFile>> opened =
        platform::OutputFile::Open(arguments.file, platform::OutputFile::NewFileAccess::kOwnerOnly);
    if (!opened.ok()) Refuse(opened.error.text);
    backup.m_file = std::move(opened.value);
    backup.m_filePath = arguments.file;
    return backup;
  }
  backup.m_directory = arguments.directory.empty() ? DefaultBackupDirectory() : arguments.directory;
  if (const platform::Error made = platform::MakePrivateDirectory(backup.m_directory); !made.ok()) {
    Refuse(made.text);
  }
  return backup;
}

std::string Backup::Keep(const Payload& record, const std::string& port) const {
  const std::string text = JsonText(ProfileOf(record));
  std::string path = m_filePath;
  if (m_file) {
    if (const platform::Error written = m_file->WriteWhole(text); !written.ok()) Refuse(written.text);
  } else {
    const platform::Result<std::string> kept = platform::WriteNewPrivateFile(
        m_directory, BackupStem(port, std::chrono::system_clock::now()), ".json", text);
    if (!kept.ok()) Refuse(kept.error.text);
    path = kept.value;
  }
  return path;
}

std::string BackupStem(const std::string& port, std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  const auto at = floor<milliseconds>(now);
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return std::string(stamp) + "-" + FileNamePart(port);
}

}  // namespace cli
