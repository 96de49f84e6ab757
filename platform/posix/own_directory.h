#pragma once
// A directory trusted with what this user keeps or looks up there: it must
// belong to this user and be writable by this user alone, as its open
// descriptor tells, else another could plant or swap what is in it. Shared
// by the port directory and the kept records of the POSIX backends.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/system_error.h"

namespace platform {

inline Error Untrusted(const std::string& path, const std::string& why) {
  return MakeError(ErrorCode::kAccessDenied, path, "others could change it (" + why + ")");
}

// The check on the open directory `fd`.
inline Error CheckOwnDirectory(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ErrorFromSystem(errno, path);
  if (st.st_uid != ::geteuid()) {
    return Untrusted(path, "it belongs to user " + std::to_string(st.st_uid) + ", not to this user");
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Untrusted(path, "others may write to it");
  return {};
}

// Puts the entries of the open directory `fd` (a file made, renamed or
// removed there) on the disk. A file system that syncs no directories says
// EINVAL: it has nothing more to do.
inline Error SyncDirectory(int fd, const std::string& path) {
  if (::fsync(fd) != 0 && errno != EINVAL) return ErrorFromSystem(errno, path);
  return {};
}

}  // namespace platform
