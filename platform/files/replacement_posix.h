// What a replacement on POSIX needs besides the rename: everything of the
// old file but its bytes carried over to the new one, and the temporary
// files of killed runs cleared away.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Gives the new file `fd` everything of the old file (whose status is `old`)
// but its bytes, reading it through `old_fd` when it is open there (not -1),
// else at `path`: owner and group, or the group alone when the owner
// cannot be kept; every extended attribute (the DOS attributes that
// emulators and file servers keep in user.*, the ACLs in system.*) and none
// besides; the permission bits. A group or an attribute that cannot be kept
// gives EACCES: the replacement is refused rather than lose it. The system's
// own policy labels (security.*, trusted.*) are exempt: where the process may
// not set them, the new file keeps what the policy gave it.
int KeepAttributes(int fd, int old_fd, const std::string& path, const struct stat& old);

// Removes the temporary files "<base>.<pid>.<n>.tmp" that a killed run left
// in the folder `dir`, whose entries are `names`, once their process is gone,
// and takes them from `names`. Nothing else is touched: not another file's,
// not one whose process lives, not one that is no regular file, and in a
// folder with the sticky bit not one that `own` (the uid the run works with
// there) does not own. The caller works with the ids of the folder's
// account, so that the system's own checks decide the removal too.
// A file named with this process's own id is gone with its process unless
// this run made it (MadeByThisRun of `target`, the host path of the file it
// was made for): an earlier process had the same id.
void RemoveStaleTemps(int dir, std::vector<std::string>* names, std::string_view base,
                      const std::string& target, uid_t own);

}  // namespace platform
