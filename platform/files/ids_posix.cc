// The ids a root run works with where another account may write, and the
// ACLs that tell who may: see walk_posix.h.
#include <grp.h>
#include <sys/fsuid.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/walk_posix.h"

namespace platform {

uid_t RunUid() {
  static const uid_t me = geteuid();
  return me;
}

namespace {

uid_t Me() { return RunUid(); }

bool AsRoot() { return Me() == 0; }

// The overflow ids: of no account that owns files, in no group.
constexpr uid_t kNoUser = 65534;
constexpr gid_t kNoGroup = 65534;

std::uint32_t Little(const unsigned char* p, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The ids of the account that may write `folder`, or the run's own.
Ids FolderIds(const Folder& folder) {
  const struct stat& st = folder.st;
  AclWriters acl;
  if ((st.st_mode & S_IWGRP) != 0) acl = ReadAclWriters(FdPath(folder.fd), folder.host);
  bool group_writes = acl.present ? acl.group : (st.st_mode & S_IWGRP) != 0;
  Ids ids;
  ids.uid = kNoUser;
  ids.gid = kNoGroup;
  bool other = false;
  if (st.st_uid != 0 && st.st_uid != Me()) {
    ids.uid = st.st_uid;
    other = true;
  }
  if (group_writes && st.st_gid != 0) {
    ids.gid = st.st_gid;
    other = true;
  }
  if (acl.user != 0) {
    if (ids.uid == kNoUser) ids.uid = acl.user;
    other = true;
  }
  if (acl.named_group != 0) {
    if (ids.gid == kNoGroup) ids.gid = acl.named_group;
    other = true;
  }
  if ((st.st_mode & S_IWOTH) != 0) other = true;
  if (!other) return Ids{};
  // The group the files made in the folder get.
  if (ids.gid == kNoGroup && st.st_gid != 0) ids.gid = st.st_gid;
  ids.own = false;
  ids.no_owner = ids.uid == kNoUser;
  return ids;
}

}  // namespace

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The ACL as the system keeps it in system.posix_acl_access: a 4-byte
// version (2), then entries of a 2-byte tag, 2-byte permissions and 4-byte
// id, little-endian. Named entries and the owning group's count only
// through the mask.
AclWriters ReadAclWriters(const std::string& path, const std::string& host) {
  AclWriters w;
  unsigned char buf[1024];
  ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", buf, sizeof buf);
  if (n < 0 && errno == ENOENT && path != host)  // no /proc
    n = getxattr(host.c_str(), "system.posix_acl_access", buf, sizeof buf);
  if (n < 4 || Little(buf, 4) != 2) return w;
  enum : unsigned { kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10 };
  unsigned mask = 7;
  for (ssize_t at = 4; at + 8 <= n; at += 8) {
    if (Little(buf + at, 2) == kMask) mask = Little(buf + at + 2, 2);
  }
  w.present = true;
  for (ssize_t at = 4; at + 8 <= n; at += 8) {
    unsigned tag = Little(buf + at, 2);
    bool writes = (Little(buf + at + 2, 2) & mask & 2) != 0;
    std::uint32_t id = Little(buf + at + 4, 4);
    if (!writes) continue;
    if (tag == kGroupObj) w.group = true;
    if (tag == kUser && id != 0 && w.user == 0) w.user = id;
    if (tag == kGroup && id != 0 && w.named_group == 0) w.named_group = id;
  }
  return w;
}

std::string OtherWriter(const std::string& path, const std::string& host, const struct stat& st,
                        bool folder) {
  if (st.st_uid != 0) return "user " + std::to_string(st.st_uid);
  // In a sticky folder nobody else may take root's entries away.
  if (folder && (st.st_mode & S_ISVTX) != 0) return "";
  AclWriters acl;
  if ((st.st_mode & S_IWGRP) != 0) acl = ReadAclWriters(path, host);
  bool group_writes = acl.present ? acl.group : (st.st_mode & S_IWGRP) != 0;
  if (group_writes && st.st_gid != 0) return "group " + std::to_string(st.st_gid);
  if (acl.user != 0) return "user " + std::to_string(acl.user);
  if (acl.named_group != 0) return "group " + std::to_string(acl.named_group);
  if ((st.st_mode & S_IWOTH) != 0) return "every user";
  return "";
}

ActAs::ActAs(const Ids& ids) : on_(!ids.own) {
  if (!on_) return;
  gid_ = static_cast<unsigned>(setfsgid(ids.gid));
  uid_ = static_cast<unsigned>(setfsuid(ids.uid));
  // Each call gives the ids it found; a refused one leaves them.
  ok_ = static_cast<uid_t>(setfsuid(ids.uid)) == ids.uid &&
        static_cast<gid_t>(setfsgid(ids.gid)) == ids.gid;
}

ActAs::~ActAs() {
  if (!on_) return;
  setfsuid(uid_);
  setfsgid(gid_);
}

bool DropGroups() {
  static const bool dropped = !AsRoot() || setgroups(0, nullptr) == 0 || getgroups(0, nullptr) == 0;
  return dropped;
}

Ids IdsIn(Folder& folder, const std::vector<LinkOwner>& links) {
  if (!AsRoot()) return Ids{};
  if (!links.empty()) {
    Ids ids;
    ids.own = false;
    ids.link = true;
    ids.uid = links[0].uid;
    ids.gid = links[0].gid != 0 ? links[0].gid : kNoGroup;
    return ids;
  }
  if (!folder.ids_known) {
    folder.ids = FolderIds(folder);
    folder.ids_known = true;
  }
  return folder.ids;
}

std::string RefusalWhy(const Ids& ids, const std::string& host, const std::string& asked,
                       Deed deed) {
  if (ids.link) return asked + ": " + kLinkOut;
  static const char* const kDeeds[] = {"read it; not read", "change it; not changed",
                                       "replace it; not replaced", "create it; not created",
                                       "remove it; not removed"};
  return host + ": the accounts that may write its folder could not " +
         kDeeds[static_cast<int>(deed)] + " as root";
}

bool OnlyOwnersWrite(const struct stat& dir) {
  return (dir.st_uid == 0 || dir.st_uid == Me()) && (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace platform
