// DOS names on a POSIX host: the DOS_DRIVES map of drive letters to host
// folders, the program's own path in DOS form, and DOS names turned into host
// paths with case-insensitive lookup of each component.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

// Host folder of each drive A..Z, without a trailing slash ("" for "/"
// itself is kept as "/"); empty when the letter is not mapped.
struct DriveMap {
  std::array<std::string, 26> root;
};

// Parses entries like "C=/srv/bbs;D=/mnt/cd/". Malformed entries (no letter,
// no "=", a relative folder) are ignored.
DriveMap ParseDriveMap(std::string_view entries);

// The DOS form of a host path: below the longest drive root that holds it,
// "X:\" and the rest upper-cased; otherwise the host path with "\" for "/".
std::string HostPathToDos(std::string_view host_path, const DriveMap& drives);

// The host path of a DOS name. A drive letter that is not mapped gives
// kErrNoDrive. Each component that does not exist under exactly its name is
// looked up case-insensitively (a-z only); the first match in byte order of
// the names wins; with no match the name stays as given.
int DosNameToHost(std::string_view name, const DriveMap& drives, std::string* host);

}  // namespace platform
