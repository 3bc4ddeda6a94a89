// DOS names on a POSIX host: see dos_names_posix.h.
#include "platform/files/dos_names_posix.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/chars.h"
#include "platform/files/files.h"

namespace platform {
namespace {

std::string UpperAll(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperChar(c);
  return out;
}

// The non-empty parts of `s` between the separators.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  while (!s.empty()) {
    // With no separator left, find gives npos, and substr(0, npos) is the whole rest.
    std::size_t end = s.find(sep);
    std::string_view part = s.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps to 0, so substr would give back all of
    // `s` and the loop would not end.
    s = end == std::string_view::npos ? std::string_view() : s.substr(end + 1);
    if (!part.empty()) parts.emplace_back(part);
  }
  return parts;
}

// The drive whose root holds the host path, the longest root winning, with
// that root's length in *len (0 for "/"); -1 when none holds it.
int BestDrive(std::string_view host_path, const DriveMap& drives, std::size_t* len_out) {
  int best = -1;
  std::size_t best_len = 0;
  for (int d = 0; d < 26; ++d) {
    const std::string& root = drives.root[d];
    if (root.empty()) continue;
    // "/" counts as length 0, so that the slash tested at host_path[len] is the path's leading
    // one.
    std::size_t len = root == "/" ? 0 : root.size();
    // The slash after the root keeps "/srv/bbs" from holding "/srv/bbsx/orvecfg". It also means
    // that a path equal to the root is not held, so callers asking about a folder add a slash
    // first.
    bool holds = host_path.substr(0, len) == std::string_view(root).substr(0, len) &&
                 host_path.size() > len && host_path[len] == '/';
    // `best < 0` lets a "/" root of length 0 be taken at all. Of two roots of equal length the
    // earlier letter stays.
    if (holds && (best < 0 || len > best_len)) {
      best = d;
      best_len = len;
    }
  }
  *len_out = best_len;
  return best;
}

// An absolute path with "." and ".." taken as written and doubled slashes
// made single.
std::string Normal(std::string_view path) {
  std::vector<std::string> kept;
  for (std::string& part : Split(path, '/')) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." at the root is dropped, so the result cannot climb above "/".
      // "/srv/bbs/x/../orvelt//orvecfg" gives "/srv/bbs/orvelt/orvecfg".
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  std::string out;
  for (const std::string& part : kept) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

DriveMap ParseDriveMap(std::string_view entries, std::vector<std::string>* problems) {
  DriveMap map;
  bool given[26] = {};
  auto tell = [problems](std::string line) {
    if (problems != nullptr) problems->push_back("DOS_DRIVES: " + line);
  };
  while (!entries.empty()) {
    std::size_t end = entries.find(';');
    std::string_view entry = entries.substr(0, end);
    entries = end == std::string_view::npos ? std::string_view() : entries.substr(end + 1);
    // Empty entries, as from ";;" or a trailing ";", are skipped without a problem line.
    if (entry.empty()) continue;
    std::string quoted;
    quoted.append(1, '"').append(entry).append(1, '"');
    char letter = UpperChar(entry[0]);
    // The size test comes first because the others index up to entry[2]. The shortest entry that
    // passes is like "F=/".
    if (entry.size() < 3 || entry[1] != '=' || entry[2] != '/' || letter < 'A' || letter > 'Z' ||
        IsBlank(entry.back())) {
      tell("cannot read " + quoted + ", ignored");
      continue;
    }
    std::string root(entry.substr(2));
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (given[letter - 'A'])
      tell(quoted + " gives drive " + letter + ": again; the last one counts");
    given[letter - 'A'] = true;
    struct stat st;
    // The disk is looked at only when problems are wanted. A missing folder is reported but still
    // mapped below, and stat follows links, so a link to a folder counts as one.
    if (problems != nullptr && (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      tell("the folder of " + quoted + " does not exist");
    }
    map.root[letter - 'A'] = root;
  }
  return map;
}

std::string HostPathToDos(std::string_view host_path, const DriveMap& drives) {
  std::size_t best_len = 0;
  int best = BestDrive(host_path, drives, &best_len);
  std::string out;
  if (best >= 0) {
    out = std::string(1, static_cast<char>('A' + best)) + ":\\";
    // best_len + 1 skips the root and its slash: "/srv/bbs/lord/orvecfg" on C=/srv/bbs has
    // best_len 8, and the rest from 9 gives "C:\LORD\ORVECFG". BestDrive has checked that this
    // slash is there.
    for (char c : host_path.substr(best_len + 1)) out += c == '/' ? '\\' : UpperChar(c);
    return out;
  }
  // Off the drives the case is kept, since the result still names a host path.
  for (char c : host_path) out += c == '/' ? '\\' : c;
  return out;
}

bool OnSomeDrive(std::string_view host_path, const DriveMap& drives) {
  std::size_t len = 0;
  return BestDrive(host_path, drives, &len) >= 0;
}

std::vector<OwnFolder> OwnFolders(std::string_view host_program_path, const DriveMap& drives) {
  std::vector<OwnFolder> own;
  if (host_program_path.empty() || host_program_path[0] != '/') return own;
  std::size_t root_len = 0;
  int d = BestDrive(host_program_path, drives, &root_len);
  OwnFolder folder;
  folder.drive = d >= 0 ? static_cast<char>('A' + d) : 0;
  folder.host = d >= 0 ? drives.root[d] : "/";
  // When no drive holds the path root_len is 0, so this skips just the leading slash.
  std::vector<std::string> names = Split(host_program_path.substr(root_len + 1), '/');
  if (!names.empty()) names.pop_back();  // the program itself
  // The root itself goes in first, with no parts; each pass below adds a copy one folder deeper.
  // With C=/t, "/t/doors/Lord/orvecfg" gives "/t", "/t/doors" and "/t/doors/Lord".
  own.push_back(folder);
  for (const std::string& n : names) {
    // `parts` holds the DOS spelling and `host` the spelling on disk. SplitDosName matches the
    // first and goes on from the second.
    folder.parts.push_back(d >= 0 ? UpperAll(n) : n);
    if (folder.host.back() != '/') folder.host += '/';
    folder.host += n;
    own.push_back(folder);
  }
  return own;
}

int SplitDosName(std::string_view name, const DriveMap& drives, const std::vector<OwnFolder>& own,
                 std::string* start, std::vector<std::string>* parts, bool* own_whole) {
  if (own_whole != nullptr) *own_whole = false;
  std::string folder;  // host folder so far, ending in "/" unless empty
  char drive = 0;
  bool absolute = false;
  if (name.size() >= 2 && name[1] == ':' && UpperChar(name[0]) >= 'A' &&
      UpperChar(name[0]) <= 'Z') {
    drive = UpperChar(name[0]);
    const std::string& root = drives.root[drive - 'A'];
    // This return leaves *start and *parts untouched.
    if (root.empty()) return kErrNoDrive;
    folder = root == "/" ? "/" : root + "/";
    name.remove_prefix(2);
    // A drive name without a backslash after the colon also starts at the drive's root:
    // "C:DOORS\LORD" splits like "C:\DOORS\LORD".
    absolute = true;
  } else if (!name.empty() && name[0] == '\\') {
    folder = "/";
    absolute = true;
  }
  *parts = Split(name, '\\');
  if (absolute) {
    const OwnFolder* best = nullptr;
    for (const OwnFolder& o : own) {
      // Own folders off the drives have drive 0, as does a name starting with a backslash, so the
      // two match only each other.
      if (o.drive != drive || o.parts.size() > parts->size()) continue;
      if (best != nullptr && o.parts.size() <= best->parts.size()) continue;
      bool same = true;
      for (std::size_t i = 0; same && i < o.parts.size(); ++i)
        same = SameIgnoringCase(o.parts[i], (*parts)[i]);
      if (same) best = &o;
    }
    if (best != nullptr) {
      // The host path replaces the matched parts, so those are not looked up by case again. With
      // the program in /t/doors/Lord on C=/t, "C:\DOORS\LORD\X" starts from "/t/doors/Lord/" with
      // "X" left.
      folder = best->host;
      if (folder.back() != '/') folder += '/';
      parts->erase(parts->begin(),
                   parts->begin() + static_cast<std::ptrdiff_t>(best->parts.size()));
      if (own_whole != nullptr) *own_whole = parts->empty();
    }
  }
  *start = folder;
  return 0;
}

std::string JoinHost(const std::string& start, const std::vector<std::string>& parts) {
  std::string host = start;
  for (const std::string& p : parts) host += (host.empty() || host.back() == '/' ? "" : "/") + p;
  return host;
}

namespace {

// `path` with a slash behind it, "/" for the root.
std::string WithSlash(const std::string& path) { return path == "/" ? path : path + "/"; }

// A DOS name with backslashes for slashes and one at its end.
std::string BackslashedFolder(std::string_view name) {
  std::string dos(name);
  for (char& c : dos) c = c == '/' ? '\\' : c;
  if (dos.empty() || dos.back() != '\\') dos += '\\';
  return dos;
}

// Whether `path` lies in the folder `root` or is that folder.
bool LiesIn(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

// `drives` with each root that `host` does not lie in taken by its real path.
DriveMap RootsFor(const std::string& host, const DriveMap& drives,
                  const std::function<std::string(const std::string&)>& real_path) {
  DriveMap d = drives;
  for (std::string& root : d.root) {
    if (!root.empty() && !LiesIn(host, root)) root = real_path(root);
  }
  return d;
}

}  // namespace

std::string StartedProgramPath(
    std::string_view argv0, std::string_view cwd, std::string_view path_env,
    std::string_view installed_dir, const std::function<bool(const std::string&)>& is_running,
    const std::function<bool(const std::string&, const std::string&)>& same_folder) {
  bool cwd_known = !cwd.empty() && cwd[0] == '/';
  auto absolute = [&](std::string_view p) -> std::string {
    if (!p.empty() && p[0] == '/') return Normal(p);
    return cwd_known ? Normal(std::string(cwd) + "/" + std::string(p)) : "";
  };
  std::size_t slash = argv0.rfind('/');
  std::string name(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
  if (name.empty()) name = "orvecfg";
  // The fallback for each case below; it is "" when the current folder is unknown.
  std::string in_cwd = cwd_known ? WithSlash(Normal(cwd)) + name : "";
  if (slash == std::string_view::npos) return in_cwd;  // a command found in PATH
  std::string started = absolute(argv0);
  if (started.empty() || !is_running(started)) return in_cwd;
  // For a program directly under "/", rfind gives 0, and the minimum of 1 keeps the folder "/"
  // instead of an empty string.
  std::string folder = started.substr(0, std::max<std::size_t>(started.rfind('/'), 1));
  if (!installed_dir.empty() && same_folder(folder, std::string(installed_dir))) return in_cwd;
  // The end is tested after the entry is used, so an empty PATH or a trailing ":" still yields one
  // empty entry, which `absolute` turns into the current folder.
  for (;;) {
    std::size_t end = path_env.find(':');
    std::string dir = absolute(path_env.substr(0, end));
    if (!dir.empty() && same_folder(folder, dir)) return in_cwd;
    if (end == std::string_view::npos) break;
    path_env.remove_prefix(end + 1);
  }
  return started;
}

OnDrives PlaceOnDrives(const std::string& host_folder, const DriveMap& drives,
                       const std::function<std::string(const std::string&)>& real_path) {
  OnDrives on;
  // The folder as written is tried before its real path, so a link the operator named is kept when
  // a root holds it. With C=/srv/bbs and /srv/link linking there, "/srv/link/lord" fails the first
  // pass and is held as "/srv/bbs/lord" in the second.
  for (int pass = 0; pass < 2; ++pass) {
    on.host = pass == 0 ? host_folder : real_path(host_folder);
    // Roots are worked out anew for each form of the folder, from the caller's `drives`, not from
    // the last pass's result.
    on.drives = RootsFor(on.host, drives, real_path);
    on.held = OnSomeDrive(WithSlash(on.host), on.drives);
    if (on.held) return on;
  }
  // Neither form is held, so the real paths tried above are undone and the caller gets its own
  // spelling back.
  on.host = host_folder;
  on.drives = drives;
  return on;
}

std::string TypedFolderToDos(std::string_view typed, const DriveMap& drives, std::string_view cwd,
                             const std::vector<OwnFolder>& own,
                             const std::function<std::string(const std::string&)>& real_path) {
  bool drive = typed.size() >= 2 && typed[1] == ':' && UpperChar(typed[0]) >= 'A' &&
               UpperChar(typed[0]) <= 'Z';
  if (drive && typed.size() >= 3 && typed[2] == '\\' && typed.find('/') == std::string_view::npos) {
    return std::string(typed);
  }
  std::string host;
  if (drive) {
    // SplitDosName splits at backslashes only, so slashes must be turned first.
    std::string name = BackslashedFolder(typed);
    std::string start;
    std::vector<std::string> parts;
    if (SplitDosName(name, drives, own, &start, &parts) != 0) return UpperAll(name);
    host = JoinHost(start, parts);
  } else {
    for (char c : typed) host += c == '\\' ? '/' : c;
    if (host.empty() || host[0] != '/') {
      if (cwd.empty() || cwd[0] != '/') return BackslashedFolder(typed);
      host = std::string(cwd) + "/" + host;
    }
  }
  // Normal comes before the placing because ".." would otherwise stay in the path and a root could
  // seem to hold a folder outside it.
  OnDrives on = PlaceOnDrives(Normal(host), drives, real_path);
  // The added slash lets a drive's own folder be held: "/srv/bbs/" on C=/srv/bbs gives "C:\". It
  // also becomes the closing backslash.
  return HostPathToDos(WithSlash(on.host), on.drives);
}

}  // namespace platform
