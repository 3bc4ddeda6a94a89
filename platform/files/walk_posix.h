// Files found once per job on POSIX: a host path walked folder by folder
// through descriptors, links followed by hand, and the file-system ids with
// which a root run works in a folder that another account may write.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/files.h"

namespace platform {

// The file-system ids a root run works with in a place (IdsIn): the
// account that may write the folder, or that made a link on the way, so
// that the system's own checks (ACLs, the sticky bit, fs.protected_*)
// decide what the run may do there.
struct Ids {
  bool own = true;  // the run's own ids: nothing is switched
  uid_t uid = 0;
  gid_t gid = 0;
  bool link = false;      // taken from another account's link on the way
  bool no_owner = false;  // no account but root owns the folder: the overflow user stands in
};

// The owner and group of another account's link on the way.
struct LinkOwner {
  uid_t uid;
  gid_t gid;
};

// Works with `ids` for the life of the guard (setfsuid and setfsgid: the
// program is single-threaded), then with the ids it had before.
class ActAs {
 public:
  explicit ActAs(const Ids& ids);
  ~ActAs();
  ActAs(const ActAs&) = delete;
  ActAs& operator=(const ActAs&) = delete;
  // False when the system kept the old ids: nothing may then be done.
  bool ok() const { return ok_; }

 private:
  bool on_ = false;
  bool ok_ = true;
  unsigned uid_ = 0;
  unsigned gid_ = 0;
};

// A folder held open for the job.
struct Folder {
  Folder() = default;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();
  int fd = -1;       // opened as a path only
  int read_fd = -1;  // opened for reading, once its entries or a flush are wanted
  std::string host;  // its host path, free of links
  struct stat st {};
  bool listed = false;
  // Its entries, once listed: those that match a name expected or wanted.
  std::vector<std::string> names;
  std::vector<std::string> wanted;  // upper-case names it was listed for, beyond those expected
  bool ids_known = false;
  Ids ids;  // a root run's in it, once known (IdsIn)
};

// Where a name led: the folder that holds the entry and the entry's name
// there. The entry is never a link when links were followed.
struct Found {
  Found() = default;
  Found(const Found&) = delete;
  Found& operator=(const Found&) = delete;
  ~Found();
  std::shared_ptr<Folder> folder;
  std::string leaf;
  std::string host;   // host path of the entry, for messages
  std::string asked;  // the host path as asked for, links and all, for messages
  bool exists = false;
  struct stat st {};  // of the entry when it exists
  int fd = -1;        // the entry when it exists (owned by the walker, until OpenFound takes it)
  int fd_flags = -1;  // the open flags of `fd`; -1 when it is opened as a path only
  std::vector<LinkOwner> links;  // other accounts' links on the way (one account's at most)
  Ids ids;                       // what a run works with in `folder` (IdsIn)
  int lock = -1;                 // the descriptor that holds the file's lock, while it does
};

// The key of what a DOS name found in a job: the name upper-cased with one
// kind of slash, and whether a link in its last part was followed (the link
// itself is another entry than the file it leads to).
struct FoundKey {
  std::string name;
  bool follow_last = true;
  bool operator==(const FoundKey&) const = default;
};

// A part of a path still to walk (walk_posix.cc).
struct WalkPart;

// What a run is about to do with a found entry.
enum class Deed { kRead, kWrite, kReplace, kCreate, kRemove };

class Walker {
 public:
  ~Walker() { EndJob(); }
  // Ends the job: every folder and entry found is let go, so the next job
  // finds them afresh.
  void EndJob();
  // Finds `start` + `parts` (`start` a host folder path ending in "/", or ""
  // for the current folder). Components of `parts` that do not exist as
  // written are matched case-insensitively (a-z) in a listing of their
  // folder, read once per job. Links are followed, the last one only with
  // `follow_last`. The same `key` later may reuse what was found (FoundUnderLock).
  // A file to be opened with `open_flags` (-1: none) in a folder that only
  // root and this user may write, reached through no other account's link,
  // is opened so in the one look-up that finds it; any other entry is
  // opened as a path only. 0, or an error code; a rule refusal is
  // kErrRefused with *why set.
  //
  // Worked examples, in a tree /t/ (drive C) with DOORS/LORD/3RDPARTY.DAT,
  // the folders the run's own unless said; "open" is `open_flags`, "last"
  // `follow_last`:
  //
  //   start, parts                  open, last   folder, leaf              fd, result
  //   /t/, DOORS LORD 3RDPARTY.DAT  O_RDWR, yes  /t/DOORS/LORD, 3RDPARTY.DAT  O_RDWR, 0
  //   /t/, doors lord 3rdparty.dat  O_RDWR, yes  the same, each part matched in
  //                                              its folder's listing       O_RDWR, 0
  //   the tree in lower case: /t/doors/lord/3rdparty.dat, asked in upper case
  //                                 -1, yes      /t/doors/lord, 3rdparty.dat  path, 0
  //   /t/, DOORS LORD LOGNOW.TXT    O_WRONLY, yes  /t/DOORS/LORD, LOGNOW.TXT  none, 0 (missing)
  //   /t/, DOORS NONE X             -1, yes      -                         -, ENOENT
  //   /t/, DOORS LORD 3RDPARTY.DAT X  -1, yes    -                         -, ENOTDIR
  //   LORD/3RDPARTY.DAT a link to ../SHARED/3RDPARTY.DAT
  //                                 -1, yes      /t/DOORS/SHARED, 3RDPARTY.DAT  path, 0
  //                                 -1, no       /t/DOORS/LORD, 3RDPARTY.DAT (the link)  path, 0
  //   41 links in a row             -1, yes      -                         -, ELOOP
  //   as root, LORD a link of account 1000 (a folder it owns): f.links holds
  //   it, the rest is looked up with its ids, the file opened as a path only
  //                                 O_RDWR, yes  that folder, 3RDPARTY.DAT   path, 0
  //   as root, past it a link of account 1001  -  -, kErrRefused ("a link of
  //   another account leads out of its folders; not followed as root")
  //   "", CFG (the current folder)  -1, yes      its real path, CFG         path, 0
  int Find(const FoundKey& key, const std::string& start, const std::vector<std::string>& parts,
           bool follow_last, int open_flags, Found** found, std::string* why);
  // What `key` found last in this job, while the file's lock taken on it is
  // held; null otherwise.
  Found* FoundUnderLock(const FoundKey& key);
  // The lock `fd` is let go: what it guarded is found afresh next time.
  void LockReleased(int fd);
  // The names every listing keeps the matches of.
  void Expect(const std::vector<std::string_view>& names);
  // The folder's entries that match `name` without regard to case, with
  // those of every name expected or wanted before and their temporary
  // files: read once per job, and again only for a name not yet wanted.
  // False when the folder can't be read.
  bool List(Folder& folder, std::string_view name);
  // The folder opened for reading (for a flush or a listing); -1 on failure.
  int ReadFd(Folder& folder);

 private:
  // The slot of `key` in this job, made afresh for a new find of `start` +
  // `parts`.
  Found& Begin(const FoundKey& key, const std::string& start,
               const std::vector<std::string>& parts);
  // A part's name as the folder's listing spells it, when the folder was
  // listed for it; else as written.
  std::string Spelled(const Folder& at, const WalkPart& p) const;
  // One part's look-up in `at` by *name (Spelled), again by the spelling of
  // the folder's listing (read for it) when it is missing so; opened so
  // (*flags) that the last part is opened as `open_flags` asks where that
  // is safe. The descriptor, or -1 with errno set; *name is the entry's.
  int LookUp(Folder& at, const WalkPart& p, bool last, int open_flags, const Found& f,
             std::string* name, int* flags);
  std::shared_ptr<Folder> Open(const std::shared_ptr<Folder>& parent, const std::string& name,
                               int fd, const struct stat& st);
  std::shared_ptr<Folder> Root();
  // The folder of the last part of `todo` when no part before it is a link,
  // "." or "..": found before in this job, or opened in one call; `todo` is
  // then left with its last part alone. Null when it must be walked.
  std::shared_ptr<Folder> FolderAtOnce(std::vector<WalkPart>* todo);
  // The folder of this host path found in this job, or null; the place for
  // it, empty when new.
  std::shared_ptr<Folder>* FindFolder(const std::string& host);
  std::shared_ptr<Folder>& FolderSlot(const std::string& host);
  // A job finds a few folders and files: a look along a list is enough.
  std::vector<std::shared_ptr<Folder>> folders_;
  std::vector<std::pair<FoundKey, std::unique_ptr<Found>>> found_;
  std::vector<std::string> expected_;
  // Whether the listing of `folder` holds what matches `name`.
  bool Wants(const Folder& folder, std::string_view name) const;
};

// The ids a run works with in `folder` when the way there passed `links`:
// its own unless it runs as root. Then, past another account's link, that
// account's (its uid, and the link's group unless root's); else, in a
// folder that another account may write (its owner unless root, a group
// with write permission unless root's, a user or group its ACL lets write,
// anyone), that account's: the owner, or the first user the ACL names, or
// the overflow user (65534) where neither is; the group that may write it,
// or the folder's own group (unless root's), or the overflow group. A
// folder only root and the run's user may write keeps the run's own ids.
// Supplementary groups are dropped for the whole of a root run (DropGroups).
Ids IdsIn(Folder& folder, const std::vector<LinkOwner>& links);

// Why a root run goes no further past another account's link that leads
// out of that account's folders.
inline constexpr char kLinkOut[] =
    "a link of another account leads out of its folders; not followed as root";

// The run's effective uid, as it started (ids_posix.cc).
uid_t RunUid();

// As root: drops the supplementary groups, which would count beside any
// file-system ids taken on. False when they cannot be dropped.
bool DropGroups();

// What the system refused to the ids of a root run (an EACCES or EPERM
// under ids not its own): the line that tells it, naming `host`, or
// `asked` past another account's link.
std::string RefusalWhy(const Ids& ids, const std::string& host, const std::string& asked,
                       Deed deed);

// Whether no account but root and this run's own user may put an entry in
// the folder whose status is `dir`. The group's write bit counts whatever
// the group is: under an ACL it is the mask of every named entry's rights.
bool OnlyOwnersWrite(const struct stat& dir);

// Who the access ACL of a file or folder lets write it, beside its owner:
// its own group, and the first named user and group (0: none). `present`
// is false without an ACL, when the mode bits tell it all.
struct AclWriters {
  bool present = false;
  bool group = false;
  uid_t user = 0;
  gid_t named_group = 0;
};
// `path` names the file as its descriptor's /proc name; `host`, its host
// path, serves where /proc is missing.
AclWriters ReadAclWriters(const std::string& path, const std::string& host);

// An account other than root that may change the file or folder at `path`
// (named as for ReadAclWriters), whose status is `st`: "user <uid>",
// "group <gid>", "every user", or "" for none. A group of root's counts as root; in a sticky folder
// only its owner may take root's entries away.
std::string OtherWriter(const std::string& path, const std::string& host, const struct stat& st,
                        bool folder);

// "/proc/self/fd/<fd>": the open file itself, for a call that takes a path.
std::string FdPath(int fd);

}  // namespace platform
