// The POSIX file host's calls on what the walk found (walk_posix.h): its
// status and rights as the run's ids see them, its open, its stamp and its
// lock, and the keys by which a job keeps what it found.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/interrupt_temps.h"
#include "platform/files/walk_posix.h"

namespace platform {

// The last part of a host path.
std::string LastComponent(const std::string& path);

// The key of what a DOS name finds (FoundKey).
FoundKey KeyOf(std::string_view name, bool follow_last);

// How the file host finds a DOS name: the flags of each call say which file
// it means. With none, the name is found afresh, following every link.
enum FindFlags : unsigned {
  kFindAfresh = 0,
  // The file that the lock held on the name found, while it is held
  // (LockFile); afresh otherwise.
  kFindAsLocked = 1u << 0,
  // A link in the last part is the entry itself, not followed.
  kFindLinkItself = 1u << 1,
};

// True when `names` holds `name` exactly.
bool Contains(const std::vector<std::string>& names, const std::string& name);

// The DOS read-only rule: the owner's write bit is clear.
bool ReadOnly(const struct stat& st);

// The status of the found name in its folder as it is now, looked at with
// the run's ids there: 0 or an error code.
int StatInFolder(const Found& f, struct stat* st);

// The uid whose files a run may take for its own: its ids' there.
uid_t OwnUid(const Ids& ids);

// Where a temporary file made in `folder` with `ids` lies, for the
// interrupt's clean-up.
TempPlace PlaceOf(const Folder& folder, const Ids& ids);

// A path for calls that take one and reach the found file itself: the
// system's own name of its descriptor, or its host path where /proc is
// missing.
std::string PathOf(const Found& f);

// May the run write this existing file: the system's access check with the
// ids it works with there. The folder's permission does not enter into it,
// nor the DOS read-only rule (ReadOnly), which the caller looks at first.
int MayWrite(const Found& f);

// May the run make and rename entries in the folder that holds the entry,
// as a replacement does: the system's access check of that folder with the
// ids the run works with there.
int MayWriteIn(const Found& f);

// What the system refused to a root run working with another account's ids
// there is a refusal, told as such; any other failure as it is.
int Failed(const Ids& ids, const std::string& host, const std::string& asked, Deed deed, int rc);

int Failed(const Found& f, Deed deed, int rc);

// Opens the regular file found, never another that has taken its name. A
// file the walk opened with `flags` (Walker::Find) is taken as it is: the
// caller owns the descriptor from then on. Any other is reopened through
// /proc from the descriptor found, so that a FIFO or device put in the
// file's place since is never opened; where /proc is missing, by its name
// in the folder's descriptor, checked to be the file found. The open does
// not block; the descriptor keeps its non-blocking flag, which regular files
// ignore (on a file system that does not, the first read or write that it
// refuses switches it off: SwitchedToBlocking). *st gets the open file's
// status; a caller that needs none passes nullptr.
int OpenFound(Found& f, int flags, int* fd, struct stat* st);

// A descriptor opened not to block (a lock's) that a file system holds to
// it: switched to blocking, so the read can wait as reads of files do.
bool SwitchedToBlocking(int fd);

FileStamp StampOf(const struct stat& st);

// 0 when the whole file is locked for writing, EAGAIN or EACCES while
// another holds a lock on it.
int TryLock(int fd);

// True when TryLock failed because another holds a lock on the file.
bool IsLockBusy(int rc);

// The pause between two tries of a lock held elsewhere.
void SleepTenMs();

}  // namespace platform
