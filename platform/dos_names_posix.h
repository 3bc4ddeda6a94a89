// DOS names on a POSIX host: the DOS_DRIVES map of drive letters to host
// folders, the program's own path in DOS form, and DOS names turned into host
// paths with case-insensitive lookup of each component.
#pragma once

#include <sys/stat.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Host folder of each drive A..Z, without a trailing slash ("" for "/"
// itself is kept as "/"); empty when the letter is not mapped.
struct DriveMap {
  std::array<std::string, 26> root;
};

// Parses entries like "C=/srv/bbs;D=/mnt/cd/". Entries that cannot be read
// (no letter, no "=", a relative folder, blanks at an end) are ignored; of a
// letter given twice the last entry counts. With `problems`, each of these
// and each folder that does not exist adds one line naming the entry.
DriveMap ParseDriveMap(std::string_view entries, std::vector<std::string>* problems = nullptr);

// The DOS form of a host path: below the longest drive root that holds it,
// "X:\" and the rest upper-cased; otherwise the host path with "\" for "/".
std::string HostPathToDos(std::string_view host_path, const DriveMap& drives);

// True when a drive root holds the host path.
bool OnSomeDrive(std::string_view host_path, const DriveMap& drives);

// A folder that holds the program: its DOS form, as parts after the drive
// (drive 0 for a host path), and its host path.
struct OwnFolder {
  char drive = 0;
  std::vector<std::string> parts;
  std::string host;
};

// The folders that hold the program at `host_program_path`, from its own
// folder up to its drive's root (or the host's root).
std::vector<OwnFolder> OwnFolders(std::string_view host_program_path, const DriveMap& drives);

// The host path of a DOS name. A drive letter that is not mapped gives
// kErrNoDrive. A name that leads through one of the program's own folders
// (its leading parts equal that folder's DOS form, case aside) goes on from
// that folder's host path, the longest such folder winning. Each further
// component that does not exist under exactly its name is looked up
// case-insensitively (a-z only); the first match in byte order of the names
// wins; with no match the name stays as given. When `last` is given and
// the last component was found as written, `*last` is its lstat; else its
// st_mode is 0.
// A DOS name split into the host folder it starts from ("/" or a drive's
// root or one of the program's own folders, ending in "/"; "" for the
// current folder) and the components still to look up there; *own_whole
// tells that the name is one of the program's own folders. Fails as
// DosNameToHost does.
int SplitDosName(std::string_view name, const DriveMap& drives, const std::vector<OwnFolder>& own,
                 std::string* start, std::vector<std::string>* parts, bool* own_whole = nullptr);

int DosNameToHost(std::string_view name, const DriveMap& drives, std::string* host,
                  const std::vector<OwnFolder>& own = {}, struct stat* last = nullptr);

// The host path of the running program: the system's link to it when there
// is one, else the path it was started by, taken against the current folder
// or, without a slash, looked up in PATH (the first folder where
// `is_program` holds); "" when neither is known. "." and ".." are resolved
// as written.
std::string ResolveProgramPath(std::string_view proc_link, std::string_view argv0,
                               std::string_view cwd, std::string_view path_env,
                               const std::function<bool(const std::string&)>& is_program);

}  // namespace platform
