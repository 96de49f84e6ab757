/*
 * Opens a node with O_PATH, retrying open across signals, then takes its status from that
 * descriptor so both describe the same node even if the path changes.
 */
#include "platform/linux/path_node.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/system_error.h"

namespace platform {

int OpenRetrying(const char* path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Result<PathNode> OpenPathNode(const std::string& path, const std::string& label) {
  PathNode node;
  node.fd.Reset(OpenRetrying(path.c_str(), O_PATH | O_CLOEXEC));
  if (!node.fd.Valid()) return {{}, ErrorFromSystem(errno, label)};
  // On failure the half-filled node is dropped; the descriptor closes with it.
  if (::fstat(node.fd.Get(), &node.status) != 0) return {{}, ErrorFromSystem(errno, label)};
  return {std::move(node), {}};
}

}  // namespace platform
