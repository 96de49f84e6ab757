#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/device_access.h"
#include "platform/system_error.h"

namespace platform {
namespace {

std::string UserName(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(4096);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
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
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return false;
  }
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

}  // namespace

Result<DeviceAccess> InspectDeviceAccess(const std::string& device) {
  // O_PATH needs no permission on the node itself, and the facts below all
  // come from this one descriptor.
  int fd = -1;
  do {
    fd = ::open(device.c_str(), O_PATH | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {{}, ErrorFromSystem(errno, device)};
  struct stat st {};
  const int statted = ::fstat(fd, &st);
  const int statError = errno;
  ::close(fd);
  if (statted != 0) return {{}, ErrorFromSystem(statError, device)};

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
