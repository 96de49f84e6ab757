#pragma once
// The per-user port directory, trusted only as far as it can be checked:
// every component is opened without following links, the last two levels
// must belong to this user and be writable by this user alone (checked on
// the open descriptors), and what is in it is read relative to the open
// directory. A COM<n> link that an emulator published comes with a lock
// file .COM<n>.lock that the emulator holds while it lives; a link whose
// lock nobody holds leads nowhere. Used by the Linux backend of platform/.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/posix/unique_fd.h"

namespace platform {

// Opens the port directory at `path` (absolute), creating missing levels
// owner-only when `create` is set. kNoDevice when it is not there (and not
// to be created); kAccessDenied, with the reason, when it cannot be trusted.
Result<UniqueFd> OpenPortDirectory(const std::string& path, bool create);

std::string PortLinkName(std::uint32_t n);  // "COM5"
std::string PortLockName(std::uint32_t n);  // ".COM5.lock"

enum class Publisher {
  kNone,   // no lock file: a link a user made
  kAlive,  // an emulator holds the lock
  kGone,   // the lock file is there but nobody holds it
};

// Who stands behind COM<n> in the open directory `directory`.
Publisher PublisherOf(int directory, std::uint32_t n);

// Where the COM<n> link in `directory` leads, read once; nullopt when there
// is no such entry. An entry that is not a link leads to itself.
std::optional<std::string> ReadPortLink(int directory, const std::string& directoryPath, std::uint32_t n);

}  // namespace platform
