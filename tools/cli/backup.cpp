/*
 * Keeps the record a write is about to replace, as a profile with the port's facts, either in the
 * single file named by --backup or in a new file per record in a private directory.
 * AddBackupOptions binds the options into BackupArguments. Backup::Prepare turns those arguments
 * into an opened file or directory before any port is opened. Keep then stores each record and
 * returns its path, and UndoCommand builds the import command that restores it. Each failure to
 * prepare or keep throws a Failure, so a caller that asked for a backup never reaches a write
 * without one.
 */
#include "tools/cli/backup.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "tools/cli/exit_status.h"
#include "tools/cli/output.h"
#include "tools/cli/profile.h"
#include "tools/cli/shown_text.h"

namespace cli {

namespace {

// The longest name a backup in the directory gets: its stem, "-1000" when
// that many were kept in one millisecond, and ".json".
constexpr std::size_t kLongestBackupName = kLongestBackupStem + 5 + 5;

// What is left of a long port's name before its hash.
constexpr std::size_t kPortPartKept = 55;

// Exit status kPortFailed means the place could not take the backup, and the message names
// --no-backup as the way to write anyway.
[[noreturn]] void Refuse(const std::string& why) {
  throw Failure(ExitStatus::kPortFailed, "backup: " + why + " (--no-backup writes without one)");
}

// A value of --backup or --backup-dir that can take no backup: the user's
// to change, so an invalid value.
[[noreturn]] void RefuseValue(const std::string& option, const std::string& why) {
  throw Failure(ExitStatus::kInvalidValue, option + ": " + why);
}

// 8 hex digits (FNV-1a) telling long names apart that were cut alike.
std::string ShortHash(const std::string& text) {
  // FNV-1a, 32-bit: starting from the offset basis, each byte is XORed in and then multiplied by
  // the FNV prime, wrapping modulo 2^32.
  std::uint32_t hash = 2166136261U;
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
  }
  char hex[9];
  // %08x pads to exactly 8 hex digits, and the ninth byte of the buffer holds the terminator.
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
  return hex;
}

// Maps each character outside A-Z, a-z, 0-9, '.', '-' and '_' to '_'. For example, "/dev/ttyUSB0"
// becomes "_dev_ttyUSB0" here and then "dev_ttyUSB0" below.
std::string FileNamePart(const std::string& port) {
  std::string part;
  for (const char c : port) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    part += kept ? c : '_';
  }
  // Leading underscores are dropped. An empty port, or one made only of replaced characters,
  // becomes "port".
  const std::size_t first = part.find_first_not_of('_');
  part = first == std::string::npos ? "port" : part.substr(first);
  // Past a file system's limit on a name the backup could not be made.
  if (part.size() > kPortPartKept + 9) part = part.substr(0, kPortPartKept) + "-" + ShortHash(part);
  return part;
}

// The default place: <state>/vesk7t/backups, made below what must be there
// already (a missing home is not made).
platform::Result<platform::PrivateDirectoryHandle> OpenDefaultDirectory(std::string& path) {
  const platform::Result<platform::StateDirectory> state = platform::UserStateDirectory();
  // Refuse throws, so path is set only once a state directory is found.
  if (!state.ok()) Refuse("no place for it: " + state.error.text);
  path = state.value.path + "/vesk7t/backups";
  return platform::OpenPrivateDirectory(path, state.value.base);
}

}  // namespace

// oneModule decides whether the command gets --backup or --backup-dir. --no-backup is added either
// way and excludes the chosen one, so giving both is a parse error. The lambdas keep a reference
// to arguments, which must outlive the parse.
void AddBackupOptions(CLI::App& command, BackupArguments& arguments, bool oneModule) {
  CLI::Option* place =
      oneModule
          ? command
                .add_option_function<std::string>(
                    "--backup", [&arguments](const std::string& file) { arguments.file = file; },
                    "keep the record the write replaces in FILE, a regular file or a new name "
                    "(default: a new file in $XDG_STATE_HOME/vesk7t/backups)")
                ->type_name("FILE")
          : command
                .add_option_function<std::string>(
                    "--backup-dir",
                    [&arguments](const std::string& directory) { arguments.directory = directory; },
                    "keep the record each write replaces in a new file in DIR (default: "
                    "$XDG_STATE_HOME/vesk7t/backups)")
                ->type_name("DIR");
  command.add_flag("--no-backup", arguments.none, "keep no copy of the record a write replaces")
      ->excludes(place);
}

std::optional<Backup> Backup::Prepare(const BackupArguments& arguments, const std::string& profile) {
  // --no-backup yields no Backup at all, and the caller then keeps nothing.
  if (arguments.none) return std::nullopt;
  Backup backup;
  if (arguments.file) {
    const std::string& file = *arguments.file;
    if (file.empty()) RefuseValue("--backup", Quoted(file) + " names no file");
    std::vector<platform::OutputFile::Avoided> avoided;
    // The profile being imported may not be the backup's file, since keeping the old record there
    // would overwrite the input. An empty profile or "-" adds nothing to avoid.
    if (!profile.empty() && profile != "-") avoided.push_back({profile, "the profile being imported"});
    platform::Result<std::unique_ptr<platform::OutputFile>> opened =
        platform::OutputFile::Open(file, platform::OutputFile::Use::kPrivateRecord, avoided);
    if (!opened.ok()) {
      // kInvalidArgument means the name itself is unfit for a backup, so the user gets
      // kInvalidValue. Any other error belongs to the place and gives kPortFailed.
      if (opened.error.code == platform::ErrorCode::kInvalidArgument) {
        RefuseValue("--backup", opened.error.text + ": a backup goes to a regular file or a new name");
      }
      Refuse(opened.error.text);
    }
    backup.m_file = std::move(opened.value);
    backup.m_filePath = file;
    return backup;
  }
  if (arguments.directory && arguments.directory->empty()) {
    RefuseValue("--backup-dir", Quoted(*arguments.directory) + " names no directory");
  }
  // Without --backup-dir, OpenDefaultDirectory also writes the default path into m_directoryPath.
  // With it, the path is set on the next line, before the result is checked, so the refusal below
  // can name it.
  platform::Result<platform::PrivateDirectoryHandle> opened =
      arguments.directory ? platform::OpenPrivateDirectory(*arguments.directory)
                          : OpenDefaultDirectory(backup.m_directoryPath);
  if (arguments.directory) backup.m_directoryPath = *arguments.directory;
  if (!opened.ok()) Refuse(opened.error.text);
  backup.m_directory = std::move(opened.value);
  // Known before any port is opened: every name a backup can get fits.
  if (const std::size_t longest = platform::LongestName(*backup.m_directory);
      longest < kLongestBackupName) {
    Refuse(backup.m_directoryPath + ": takes names of up to " + std::to_string(longest) +
           " characters, a backup's takes up to " + std::to_string(kLongestBackupName));
  }
  return backup;
}

std::string Backup::Keep(const Payload& record, const PortArgument& port, const Json& portFacts) const {
  // The record, and which module it came from.
  Json kept = ProfileOf(record);
  // The port's facts are merged over the profile, and port is set last, so the port's name wins
  // over any "port" key in either.
  kept.update(portFacts);
  const std::string name = PortNameOf(port);
  kept["port"] = name;
  const std::string text = JsonText(kept);
  if (m_file) {
    if (const platform::Error written = m_file->WriteWhole(text); !written.ok()) Refuse(written.text);
    // With --backup's single file, the same path is returned on every call.
    return m_filePath;
  }
  const platform::Result<std::string> made = platform::WriteNewPrivateFile(
      *m_directory, BackupStem(name, std::chrono::system_clock::now()), ".json", text);
  if (!made.ok()) Refuse(made.error.text);
  return made.value;
}

std::string BackupStem(const std::string& port, std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // Flooring to milliseconds and then to days leaves the time of day as the remainder. Its
  // subseconds are milliseconds, printed as three digits, as in "20261213T152233.481Z".
  const auto at = floor<milliseconds>(now);
  const auto day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss time{at - day};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  // The stamp is 20 characters long, so the stem is that stamp, '-' and at most 64 characters of
  // the port's part.
  return std::string(stamp) + "-" + FileNamePart(port);
}

std::string UndoCommand(const PortArgument& port, const std::string& file) {
  // A file made only of letters, digits and "/._-:" is left bare. Any other name, or an empty one,
  // is single-quoted below.
  const bool plain = !file.empty() && std::all_of(file.begin(), file.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("/._-:").find(c) != std::string_view::npos;
  });
  std::string quoted = "'";
  // Each ' is written as '\'' (close the quote, add an escaped quote, reopen it), so it's.json
  // gives 'it'\''s.json'.
  for (const char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return "vesk7t-cli import -p " + PortNameOf(port) + " " + (plain ? file : quoted);
}

}  // namespace cli
