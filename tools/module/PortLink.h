#pragma once
// Publishes a device as COM<n> in a port directory: a symbolic link named
// COM<n> that the port-name resolver follows.
//
// A number is claimed under a lock file per number (.COM<n>.lock, flock), so
// two emulators started together never take the same one, and a link left by
// an emulator that has gone is told apart from one a user pinned there: the
// lock file records the device its last holder published. A link is replaced
// only when its target is gone, or when it still names the device a holder
// that has gone published (a reused pseudo-terminal number then belongs to
// someone else, and nobody must be sent there). Any other link stays.

#include <cstdint>
#include <optional>
#include <string>

namespace emulator {

class PortLink {
 public:
  static constexpr std::uint32_t kFirstAutomatic = 200;
  static constexpr std::uint32_t kLast = 255;

  // Links COM<number> in `directory` to `device`; without a number, the first
  // free one from COM200 to COM255. Creates the directory (owner only) when
  // missing, and refuses one that others could change. Throws
  // std::runtime_error (std::system_error for a failed call) naming the cause.
  static PortLink Claim(const std::string& directory, std::optional<std::uint32_t> number,
                        const std::string& device);

  PortLink(PortLink&& other) noexcept;
  PortLink& operator=(PortLink&&) = delete;
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;
  ~PortLink();  // removes the link (if it still leads to our device) and the lock file

  std::uint32_t Number() const { return m_number; }
  std::string Name() const { return "COM" + std::to_string(m_number); }

  // Where the stale link this one replaced led; empty when there was none.
  const std::string& Replaced() const { return m_replaced; }

 private:
  PortLink(std::string directory, std::uint32_t number, std::string device, int lockFd,
           std::string replaced);
  static std::optional<PortLink> TryClaim(const std::string& directory, std::uint32_t number,
                                          const std::string& device, std::string& whyNot);

  std::string m_directory;
  std::uint32_t m_number = 0;
  std::string m_device;
  int m_lockFd = -1;
  std::string m_replaced;
};

}  // namespace emulator
