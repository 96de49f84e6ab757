#pragma once
// Files only this user may read, kept between runs: the records a write
// replaced on a module. Each is made new, never replacing another, in a
// directory opened once and trusted only as far as it was checked.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/backend_handle.h"
#include "platform/error.h"

namespace platform {

// This user's directory for what a program keeps between runs:
// $XDG_STATE_HOME, else ~/.local/state (POSIX); %LOCALAPPDATA% (Windows).
// `base` is what must be there already, never made: the home directory, or
// the one $XDG_STATE_HOME lies in. kInvalidArgument saying what is missing,
// or relative, when none can be told.
struct StateDirectory {
  std::string path;
  std::string base;
};
Result<StateDirectory> UserStateDirectory();

struct PrivateDirectory;  // defined by the OS backend
template <>
void BackendRelease<PrivateDirectory>::operator()(PrivateDirectory* directory) const noexcept;
using PrivateDirectoryHandle = BackendHandle<PrivateDirectory>;

// Makes `directory` and those of its missing parents that lie below `base`
// (every missing parent when `base` is empty), each private to this user
// (0700), and opens it. One there already is kept as it is, but must be a
// directory that is no link, belongs to this user and that nobody else may
// write into: kAccessDenied saying why not ("others could change it (others
// may write to it)"). Errors name the directory.
Result<PrivateDirectoryHandle> OpenPrivateDirectory(const std::string& directory,
                                                    const std::string& base = "");

// The longest file name the directory's file system takes.
std::size_t LongestName(const PrivateDirectory& directory);

// Writes `text` into a new file of `directory` named `stem` + `suffix`, or
// `stem`-2 + `suffix`, -3, ... when the name is taken: private to this user
// (0600), created exclusively without following a link planted at the name,
// and on the disk, with the directory's entry for it, before it returns.
// Its path; errors name the file.
Result<std::string> WriteNewPrivateFile(PrivateDirectory& directory, const std::string& stem,
                                        const std::string& suffix, std::string_view text);

}  // namespace platform
