#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_access.h"
#include "platform/linux/path_node.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// An entry of the user or group database, looked up by number with the
// reentrant call (getpwuid_r, getgrgid_r); its strings live in the buffer.
template <typename Entry>
class DatabaseEntry {
 public:
  template <typename Id>
  DatabaseEntry(int (*lookUp)(Id, Entry*, char*, std::size_t, Entry**), Id id) {
    if (lookUp(id, &m_entry, m_buffer.data(), m_buffer.size(), &m_found) != 0) m_found = nullptr;
  }
  DatabaseEntry(const DatabaseEntry&) = delete;
  DatabaseEntry& operator=(const DatabaseEntry&) = delete;

  // Null when there is no such entry (or the lookup failed).
  const Entry* Found() const { return m_found; }

 private:
  Entry m_entry{};
  std::vector<char> m_buffer = std::vector<char>(4096);
  Entry* m_found = nullptr;
};

std::string UserName(uid_t uid) {
  const DatabaseEntry user(::getpwuid_r, uid);
  return user.Found() != nullptr ? user.Found()->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const DatabaseEntry group(::getgrgid_r, gid);
  return group.Found() != nullptr ? group.Found()->gr_name : std::to_string(gid);
}

// The groups this process has now: its effective group and the supplementary ones.
bool ProcessHasGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  if (got < 0) return false;
  groups.resize(static_cast<std::size_t>(got));
  return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Whether the group database makes `uid` a member of `gid` (as its primary
// group or listed), which a new log-in session would give the process.
bool AccountHasGroup(uid_t uid, gid_t gid) {
  const DatabaseEntry user(::getpwuid_r, uid);
  const passwd* found = user.Found();
  if (found == nullptr) return false;
  if (found->pw_gid == gid) return true;
  int count = 64;
  std::vector<gid_t> groups;
  for (int attempt = 0; attempt < 4; ++attempt) {
    groups.resize(static_cast<std::size_t>(count));
    // Sets count to the number needed when the buffer is too small.
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      return std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
  }
  return false;
}

std::string ModeText(mode_t mode) {
  std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : "-";
  constexpr mode_t kBits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                              S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
  constexpr char kLetters[] = "rwxrwxrwx";
  for (std::size_t i = 0; i < std::size(kBits); ++i) text += (mode & kBits[i]) != 0 ? kLetters[i] : '-';
  return text;
}

// Read and write as the kernel decides them from the mode: the owner class
// for the owner, else the group class for members, else the others.
bool ModeAllows(const struct stat& st, uid_t euid, bool inGroup) {
  if (euid == 0) return true;
  constexpr mode_t kOwnerRw = S_IRUSR | S_IWUSR;
  constexpr mode_t kGroupRw = S_IRGRP | S_IWGRP;
  constexpr mode_t kOtherRw = S_IROTH | S_IWOTH;
  if (st.st_uid == euid) return (st.st_mode & kOwnerRw) == kOwnerRw;
  if (inGroup) return (st.st_mode & kGroupRw) == kGroupRw;
  return (st.st_mode & kOtherRw) == kOtherRw;
}

// The process's name as the kernel keeps it (at most 15 bytes), "" when it
// cannot be read.
std::string ProcessName(const std::string& pid) {
  const int fd = ::open(("/proc/" + pid + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[64];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return {};
  std::string name(buffer, static_cast<std::size_t>(got));
  if (name.ends_with('\n')) name.pop_back();
  return name;
}

// The number of the pseudo-terminal whose slave `rdev` is (/dev/pts/<n>),
// nullopt for any other device.
std::optional<unsigned> PseudoTerminalIndex(dev_t rdev) {
  constexpr unsigned kFirstSlaveMajor = 136;  // UNIX98_PTY_SLAVE_MAJOR, eight majors of 256
  constexpr unsigned kSlaveMajors = 8;
  const unsigned major = ::major(rdev);
  if (major < kFirstSlaveMajor || major >= kFirstSlaveMajor + kSlaveMajors) return std::nullopt;
  return (major - kFirstSlaveMajor) * 256 + ::minor(rdev);
}

// Whether the descriptor `fd` of process `pid` is the master of
// pseudo-terminal `index`: its fdinfo says "tty-index:" and the number.
bool IsMasterOf(const std::string& pid, const char* fd, unsigned index) {
  const int info = ::open(("/proc/" + pid + "/fdinfo/" + fd).c_str(), O_RDONLY | O_CLOEXEC);
  if (info < 0) return false;
  char buffer[512];
  const ssize_t got = ::read(info, buffer, sizeof buffer - 1);
  ::close(info);
  if (got <= 0) return false;
  const std::string text(buffer, static_cast<std::size_t>(got));
  return text.find("tty-index:\t" + std::to_string(index) + "\n") != std::string::npos;
}

// Whether process `pid` has the character device `rdev` open as another
// program would: a pseudo-terminal's own master side (an emulated module
// keeps its slave open too) is the far end, not a holder.
bool HoldsDevice(const std::string& pid, dev_t rdev) {
  const std::string fds = "/proc/" + pid + "/fd";
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(fds.c_str()), ::closedir);
  if (!dir) return false;  // another user's process, or gone
  const std::optional<unsigned> pty = PseudoTerminalIndex(rdev);
  bool holds = false;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    // stat follows the descriptor's link to the file it has open.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISCHR(st.st_mode)) continue;
    if (st.st_rdev == rdev) holds = true;
    constexpr unsigned kPtmxMajor = 5;
    constexpr unsigned kPtmxMinor = 2;
    if (pty && ::major(st.st_rdev) == kPtmxMajor && ::minor(st.st_rdev) == kPtmxMinor &&
        IsMasterOf(pid, entry->d_name, *pty)) {
      return false;
    }
  }
  return holds;
}

}  // namespace

std::vector<std::string> ProgramsHolding(const std::string& device) {
  const Result<PathNode> node = OpenPathNode(device, device);
  if (!node.ok() || !S_ISCHR(node.value.status.st_mode)) return {};
  const dev_t rdev = node.value.status.st_rdev;
  const std::string self = std::to_string(::getpid());
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) return {};
  std::vector<std::string> holders;
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string pid = entry->d_name;
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](unsigned char c) { return std::isdigit(c); }) ||
        pid == self || !HoldsDevice(pid, rdev)) {
      continue;
    }
    const std::string name = ProcessName(pid);
    holders.push_back((name.empty() ? "process " + pid : name + " (process " + pid + ")"));
    if (holders.size() == kMostHoldersNamed) break;
  }
  return holders;
}

Result<DeviceAccess> InspectDeviceAccess(const std::string& device) {
  // The facts below all come from the node's one descriptor.
  const Result<PathNode> node = OpenPathNode(device, device);
  if (!node.ok()) return {{}, node.error};
  const struct stat& st = node.value.status;

  const uid_t euid = ::geteuid();
  DeviceAccess access;
  access.device = device;
  access.mode = ModeText(st.st_mode);
  access.owner = UserName(st.st_uid);
  access.group = GroupName(st.st_gid);
  access.user = UserName(euid);
  access.userIsOwner = st.st_uid == euid;
  access.processInGroup = ProcessHasGroup(st.st_gid);
  access.accountInGroup = access.processInGroup || AccountHasGroup(euid, st.st_gid);
  access.groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  access.allowed = ModeAllows(st, euid, access.processInGroup);
  return {std::move(access), {}};
}

}  // namespace platform
