#pragma once
// A device node found by its path and held by an O_PATH descriptor. Opening
// it so needs no permission on the node and acts on no device, and whatever
// is learnt later through the descriptor (its status, a reopening through
// /proc/self/fd) concerns this node, whatever happens to the path meanwhile.
// Used by the Linux backend of platform/ only.

#include <sys/stat.h>

#include <string>

#include "platform/error.h"
#include "platform/posix/unique_fd.h"

namespace platform {

struct PathNode {
  UniqueFd fd;            // O_PATH | O_CLOEXEC
  struct stat status {};  // fstat of `fd`
};

// The node at `path`; an error names `label` when the path leads nowhere or
// the node cannot be looked at.
Result<PathNode> OpenPathNode(const std::string& path, const std::string& label);

// open(2), again whenever a signal interrupts it: the descriptor, or -1 with
// errno set.
int OpenRetrying(const char* path, int flags);

}  // namespace platform
