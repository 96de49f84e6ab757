#pragma once
// Files only this user may read, kept between runs: the records a write
// replaced on a module. Each is made new, never replacing another.

#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// This user's directory for what a program keeps between runs:
// $XDG_STATE_HOME, else ~/.local/state (POSIX); %LOCALAPPDATA% (Windows).
// kInvalidArgument saying what is missing when none can be told.
Result<std::string> UserStateDirectory();

// Makes `directory` and its missing parents; each one made here is private
// to this user (0700). One that is there already is kept as it is, but must
// be a directory (links followed) this user can write into.
Error MakePrivateDirectory(const std::string& directory);

// Writes `text` into a new file of `directory` named `stem` + `suffix`, or
// `stem`-2 + `suffix`, -3, ... when the name is taken: private to this user
// (0600), created exclusively without following a link planted at the name,
// and on the disk before it returns. Its path; errors name the file.
Result<std::string> WriteNewPrivateFile(const std::string& directory, const std::string& stem,
                                        const std::string& suffix, std::string_view text);

}  // namespace platform
