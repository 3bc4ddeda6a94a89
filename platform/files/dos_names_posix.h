// DOS names on a POSIX host: the DOS_DRIVES map of drive letters to host
// folders, the program's own path in DOS form, and DOS names split into the
// host folder they start from and the components the walk looks up there.
#pragma once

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

// A DOS name split into the host folder it starts from ("/" or a drive's
// root or one of the program's own folders, ending in "/"; "" for the
// current folder) and the components still to look up there. A drive
// letter that is not mapped gives kErrNoDrive. A name that leads through one
// of the program's own folders (its leading parts equal that folder's DOS
// form, case aside) goes on from that folder's host path, the longest such
// folder winning; *own_whole tells that the name is one of them. Nothing is
// looked at on disk: the walk (walk_posix.h) finds the components, case
// aside and links followed.
int SplitDosName(std::string_view name, const DriveMap& drives, const std::vector<OwnFolder>& own,
                 std::string* start, std::vector<std::string>* parts, bool* own_whole = nullptr);

// The host path of a split DOS name as it is written: `start` and `parts`
// joined by slashes, for messages and for naming a folder that may not
// exist yet.
std::string JoinHost(const std::string& start, const std::vector<std::string>& parts);

// The program's path as the operator means it, whose folder is the orvelt
// folder: the path it was started by (`argv0`), taken against the current
// folder with "." and ".." resolved as written and links left as they are,
// when that names the running program (`is_running`) in a folder that is not
// a folder of commands; else `cwd` followed by the name it was started by.
// A folder of commands is one of PATH's (taken against `cwd`, an empty entry
// being the current folder) or `installed_dir`, where the package puts the
// program, as `same_folder` compares them: the installed program works in
// the current folder by whichever path it is started. "" when `cwd` is
// needed and unknown.
std::string StartedProgramPath(
    std::string_view argv0, std::string_view cwd, std::string_view path_env,
    std::string_view installed_dir, const std::function<bool(const std::string&)>& is_running,
    const std::function<bool(const std::string&, const std::string&)>& same_folder);

// A host folder placed on the drives: the drive map with each root that the
// folder does not lie in taken by its real path (`real_path`), and the folder
// as they hold it, itself or, when only that lies on a drive, its real path.
// `held` is false when neither lies on a drive; `host` is then the folder.
struct OnDrives {
  std::string host;
  DriveMap drives;
  bool held = false;
};
OnDrives PlaceOnDrives(const std::string& host_folder, const DriveMap& drives,
                       const std::function<std::string(const std::string&)>& real_path);

// The DOS name of a folder as the operator gave it, ending in a backslash,
// named as the orvelt folder is (PlaceOnDrives, then HostPathToDos). An
// absolute DOS name with a drive letter and backslashes only is kept exactly
// as typed. Any other DOS name with a drive letter (slashes, no backslash
// after the colon) is taken through the drives and the program's own
// folders as the file calls take it (SplitDosName, JoinHost), its parts as
// written: the DOS name is upper-cased in the end, so their case on disk
// does not count. A name without one is a host path, of either slash, taken
// against `cwd`. A drive that is not mapped leaves the
// name upper-cased with backslashes; a relative name with no `cwd` leaves it
// with backslashes.
std::string TypedFolderToDos(std::string_view typed, const DriveMap& drives, std::string_view cwd,
                             const std::vector<OwnFolder>& own,
                             const std::function<std::string(const std::string&)>& real_path);

}  // namespace platform
