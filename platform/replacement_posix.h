// What a replacement on POSIX needs besides the rename: the file at the end
// of a chain of links, everything of the old file but its bytes carried over
// to the new one, and the temporary files of killed runs cleared away.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// The folder part of a host path: "." when it has none, "/" for the root.
std::string FolderOf(const std::string& path);

// The file that `path` leads to through any chain of symbolic links: `path`
// itself when it is no link, the missing file's name when the chain ends in
// one. Fails with ELOOP on a chain of more than 40 links. `*found` tells
// whether the end exists; when it does, `*st` is what the system said of it.
int FollowLinks(const std::string& path, std::string* end, bool* found, struct stat* st);

// Gives the new file `fd` everything of the old file `path` (whose status is
// `old`) but its bytes: owner and group, or the group alone when the owner
// cannot be kept; every extended attribute (the DOS attributes that
// emulators and file servers keep in user.*, the ACLs in system.*) and none
// besides; the permission bits. A group or an attribute that cannot be kept
// gives EACCES: the replacement is refused rather than lose it. The system's
// own policy labels (security.*, trusted.*) are exempt: where the process may
// not set them, the new file keeps what the policy gave it.
int KeepAttributes(int fd, const std::string& path, const struct stat& old);

// Removes the temporary files "<name>.<pid>.<n>.tmp" that a killed run left
// beside `target`, once their process is gone. Nothing else is touched: not
// another file's, not one whose process lives, not one that is no regular
// file.
void RemoveStaleTemps(const std::string& target);

}  // namespace platform
