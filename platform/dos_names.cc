// DOS names on a POSIX host: see dos_names.h.
#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {
namespace {

// Only a-z change, by the fixed distance of 32 ('a' 97 to 'A' 65), whatever the locale; bytes
// above 127, as in UTF-8 names, stay as they are.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// lstat does not follow links, so a link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` that `component` names: itself when it exists,
// else the first case-insensitive match in byte order, else itself.
std::string Resolve(const std::string& folder, const std::string& component) {
  std::string exact = folder + component;
  if (component == "." || component == ".." || Exists(exact)) return component;
  // An empty folder stands for the current one, which opendir takes only under the name ".".
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return component;
  std::string best;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    std::string_view n = e->d_name;
    // readdir gives entries in no fixed order, so the smallest match is kept rather than the first
    // one met: "Mixed.Txt" beats "mixed.txt" because 'M' (77) sorts before 'm' (109).
    if (SameIgnoringCase(n, component) && (!found || n < best)) {
      best = std::string(n);
      found = true;
    }
  }
  closedir(dir);
  return found ? best : component;
}

}  // namespace

DriveMap ParseDriveMap(std::string_view entries) {
  DriveMap map;
  while (!entries.empty()) {
    std::size_t end = entries.find(';');
    std::string_view entry = entries.substr(0, end);
    entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
    // The size test comes first because the others read entry[1] and entry[2]; it also drops empty
    // entries, as between two semicolons.
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/') continue;
    char letter = Upper(entry[0]);
    if (letter < 'A' || letter > 'Z') continue;
    std::string root(entry.substr(2));
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    map.root[letter - 'A'] = root;
  }
  return map;
}

std::string HostPathToDos(std::string_view host_path, const DriveMap& drives) {
  int best = -1;
  std::size_t best_len = 0;
  for (int d = 0; d < 26; ++d) {
    const std::string& root = drives.root[d];
    if (root.empty()) continue;
    // Root "/" counts as length 0, so that the path's own leading slash is the separator tested
    // below and skipped in the result.
    std::size_t len = root == "/" ? 0 : root.size();
    bool holds = host_path.substr(0, len) == std::string_view(root).substr(0, len) &&
                 host_path.size() > len && host_path[len] == '/';
    // The best < 0 test lets a "/" root in, since its length 0 is never greater than best_len;
    // between equal roots the earlier letter stays.
    if (holds && (best < 0 || len > best_len)) {
      best = d;
      best_len = len;
    }
  }
  std::string out;
  if (best >= 0) {
    out = std::string(1, static_cast<char>('A' + best)) + ":\\";
    for (char c : host_path.substr(best_len + 1)) out += c == '/' ? '\\' : Upper(c);
    return out;
  }
  for (char c : host_path) out += c == '/' ? '\\' : c;
  return out;
}

int DosNameToHost(std::string_view name, const DriveMap& drives, std::string* host) {
  std::string folder;  // host folder so far, ending in "/" unless empty
  if (name.size() >= 2 && name[1] == ':' && Upper(name[0]) >= 'A' && Upper(name[0]) <= 'Z') {
    const std::string& root = drives.root[Upper(name[0]) - 'A'];
    if (root.empty()) return kErrNoDrive;
    folder = root == "/" ? "/" : root + "/";
    name.remove_prefix(2);
  } else if (!name.empty() && name[0] == '\\') {
    folder = "/";
  }
  std::vector<std::string> parts;
  while (!name.empty()) {
    std::size_t end = name.find('\\');
    std::string_view part = name.substr(0, end);
    name = end == std::string_view::npos ? std::string_view() : name.substr(end + 1);
    // With empty parts dropped, "C:DOORS" and "C:\DOORS" are the same name, and a trailing
    // backslash adds nothing.
    if (!part.empty()) parts.emplace_back(part);
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Each lookup runs in the folder as spelled on disk so far, so a parent's case is settled
    // before its children are searched.
    folder += Resolve(folder, parts[i]);
    if (i + 1 < parts.size()) folder += '/';
  }
  *host = folder.empty() ? "." : folder;
  return 0;
}

}  // namespace platform
