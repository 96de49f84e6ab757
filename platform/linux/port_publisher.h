#pragma once
// Publishes a device as COM<n> in a port directory: a symbolic link named
// COM<n> that the port-name resolver follows, for as long as this object
// lives.
//
// A number is claimed under a lock file per number (.COM<n>.lock, an open
// file description lock held for the object's life), so two publishers
// started together never take the same one, and the resolver trusts the link
// only while the lock is held: once the publisher has gone, even by SIGKILL,
// its link leads nowhere, because the kernel may give its pseudo-terminal
// number to another program. The lock file records the device published, so
// a later publisher can tell such a leftover link from one a user pinned
// there, and removes every leftover it can prove dead, whatever its number.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

class PublishedPort {
 public:
  static constexpr std::uint32_t kFirstAutomatic = 200;
  static constexpr std::uint32_t kLast = 255;

  // Links COM<number> in `directory` to `device`; without a number, the
  // first free one from COM200 to COM255. Creates the directory (owner only)
  // when missing, and refuses one that could not be trusted (kAccessDenied,
  // naming why). kBusy when the number, or every automatic one, is taken.
  static Result<std::unique_ptr<PublishedPort>> Publish(const std::string& directory,
                                                        std::optional<std::uint32_t> number,
                                                        const std::string& device);

  ~PublishedPort();  // removes the link (while it still leads to our device) and the lock
  PublishedPort(const PublishedPort&) = delete;
  PublishedPort& operator=(const PublishedPort&) = delete;

  std::uint32_t Number() const { return m_number; }
  std::string Name() const;  // "COM5"

  // The leftovers of publishers that have gone, removed on the way:
  // "COM201 -> /dev/pts/7" each.
  const std::vector<std::string>& Cleared() const { return m_cleared; }

 private:
  PublishedPort() = default;

  int m_directory = -1;
  int m_lock = -1;
  std::uint32_t m_number = 0;
  std::string m_device;
  std::vector<std::string> m_cleared;
};

}  // namespace platform
