// Runs as root over a game tree that belongs to an ordinary account, the
// door account: what such a run refuses to do there for that account
// (follow its links and hard links to root's files, lose a race with its
// swaps), what it still does, and who owns the files it makes.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game_tree.h"
#include "tests/syscall_trace.h"

namespace orvtest {
namespace {

namespace fs = std::filesystem;

// The door account: ids of no one on the system.
constexpr uid_t kDoor = 4321;
constexpr gid_t kDoorGroup = 4321;
// A third account, which owns files in a sticky folder, or a link.
constexpr uid_t kThird = 4712;

const std::string kOthers = "C:\\DOORS\\MOD\\START.EXE * C:\\DOORS\\LORD\\\r\n`2Another module\r\n";
const std::string kLinkOut =
    ": a link of another account leads out of its folders; not followed as root\n";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  chmod(path.c_str(), mode);
}

bool BecomeDoor() {
  return setgroups(0, nullptr) == 0 && setresgid(kDoorGroup, kDoorGroup, kDoorGroup) == 0 &&
         setresuid(kDoor, kDoor, kDoor) == 0;
}

// Runs `act` as the door account in a child; true when it did all it meant.
bool AsDoor(const std::function<bool()>& act) {
  pid_t pid = fork();
  if (pid == 0) _exit(BecomeDoor() && act() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether ids can be dropped here at all.
bool CanDropIds() {
  return geteuid() == 0 && AsDoor([] { return true; });
}

// A copy of the program in a folder of root's, as a package installs it:
// root runs no program that the door account could change.
class Installed {
 public:
  Installed() {
    char pattern[] = "/tmp/orvbin.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    chmod(folder_.c_str(), 0755);
    GameTree source;
    fs::copy_file(source.Host(std::string(kOrvelt) + std::string(kProgram)), Program());
    chmod(Program().c_str(), 0755);
  }
  ~Installed() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;
  const std::string& folder() const { return folder_; }
  std::string Program() const { return folder_ + "/" + std::string(kProgram); }

 private:
  std::string folder_;
};

const Installed& InstalledProgram() {
  static const Installed installed;
  return installed;
}

// Runs `command` with drive C mapped to `drive_c` (the tree's root when
// empty) in the tree's orvelt folder below it, as root or as the door
// account, under umask 022 and a generous alarm.
// `bin` is PATH, the installed copy's folder when empty.
Ran RunIn(const GameTree& tree, const std::vector<std::string>& command, const std::string& input,
          bool as_door = false, const std::string& drive_c = "", const std::string& bin = "") {
  std::string root = drive_c.empty() ? tree.root() : drive_c;
  const std::string path = bin.empty() ? InstalledProgram().folder() : bin;
  return RunCommand(command, input, ("C=" + root).c_str(), root + "/" + std::string(kOrvelt),
                    path.c_str(), [as_door] {
                      umask(022);
                      if (as_door && !BecomeDoor()) _exit(124);
                      alarm(20);
                    });
}

// Runs the installed program by its name, in the tree's orvelt folder,
// which it then works in.
Ran RunJob(const GameTree& tree, const std::vector<std::string>& args, const std::string& input,
           bool as_door = false, const std::string& drive_c = "") {
  std::vector<std::string> command{std::string(kProgram)};
  command.insert(command.end(), args.begin(), args.end());
  return RunIn(tree, command, input, as_door, drive_c);
}

// Gives the whole tree to the door account.
void GiveToDoor(const GameTree& tree) {
  lchown(tree.root().c_str(), kDoor, kDoorGroup);
  chmod(tree.root().c_str(), 0755);
  for (const auto& e : fs::recursive_directory_iterator(tree.root())) {
    lchown(e.path().c_str(), kDoor, kDoorGroup);
  }
}

// A folder of root's outside the tree: R/ (0755) with R/PRIVATE/ (0700)
// and R/LORD/ (0755), its files root's own, 0600.
class RootPlace {
 public:
  RootPlace() {
    char pattern[] = "/tmp/orvroot.XXXXXX";
    if (mkdtemp(pattern) != nullptr) root_ = pattern;
    chmod(root_.c_str(), 0755);
    mkdir(Path("PRIVATE").c_str(), 0700);
    mkdir(Path("LORD").c_str(), 0755);
  }
  ~RootPlace() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }
  void Put(const std::string& rel, const std::string& bytes) const {
    WriteAll(Path(rel), bytes, 0600);
  }

  // Every file below the folder with its bytes, owner and mode.
  std::string State() const {
    std::string s;
    std::vector<std::string> lines;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      struct stat st;
      lstat(e.path().c_str(), &st);
      lines.push_back(
          e.path().string() + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_mode) +
          " " + std::to_string(st.st_ino) +
          (S_ISREG(st.st_mode) ? " [" + ReadAll(e.path().string()) + "]" : std::string()));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }

 private:
  std::string root_;
};

// The list 3RDPARTY.DAT holds once the module is in.
std::string InstalledList() {
  GameTree plain;
  plain.Write(kList, kOthers);
  plain.Run({"INSTALL"});
  return plain.Read(kList);
}

// How the door account points a name of its tree at a file of root's.
enum class Plant {
  kLink,        // a symbolic link of its own
  kChain,       // its link to its own link to the file
  kHardLink,    // a hard link (made by root here, as fs.protected_hardlinks would stop the account)
  kFolderLink,  // DOORS/LORD2, its link to the folder R/LORD/, given as the LORD folder
  kHiddenLink,  // DOORS/LORD2, its link to R/PRIVATE/LORD/, a folder it cannot even enter
  // Its link to THIRD/HOP, the third account's link in a folder of that
  // account's, which leads back to DOORS/LORD/REAL.DAT, a file of its own that
  // it may change: neither account's link alone leads there.
  kTwoAccounts,
};

void PlantIt(const GameTree& tree, const RootPlace& place, Plant how, const std::string& rel,
             const std::string& target) {
  std::string name = tree.Host(rel);
  std::string to = place.Path(target);
  std::string hop = tree.Host("DOORS/HOP");
  bool done = false;
  switch (how) {
    case Plant::kLink: done = AsDoor([&] { return symlink(to.c_str(), name.c_str()) == 0; }); break;
    case Plant::kChain:
      done = AsDoor([&] {
        return symlink(to.c_str(), hop.c_str()) == 0 && symlink(hop.c_str(), name.c_str()) == 0;
      });
      break;
    case Plant::kHardLink: done = link(to.c_str(), name.c_str()) == 0; break;
    case Plant::kFolderLink:
      done = AsDoor([&] {
        return symlink(place.Path("LORD").c_str(), tree.Host("DOORS/LORD2").c_str()) == 0;
      });
      break;
    case Plant::kTwoAccounts: {
      const std::string third = tree.Host("THIRD");
      const std::string own = tree.Host("DOORS/LORD/REAL.DAT");
      WriteAll(own, kOthers, 0644);
      done = lchown(own.c_str(), kDoor, kDoorGroup) == 0 && mkdir(third.c_str(), 0755) == 0 &&
             lchown(third.c_str(), kThird, kThird) == 0 &&
             symlink(own.c_str(), (third + "/HOP").c_str()) == 0 &&
             lchown((third + "/HOP").c_str(), kThird, kThird) == 0 &&
             AsDoor([&] { return symlink((third + "/HOP").c_str(), name.c_str()) == 0; });
      break;
    }
    case Plant::kHiddenLink:
      done = AsDoor([&] {
        return symlink(place.Path("PRIVATE/LORD").c_str(), tree.Host("DOORS/LORD2").c_str()) == 0;
      });
      break;
  }
  ASSERT_TRUE(done) << rel;
}

// Events of inotify on some files or folders: the opens of a FIFO
// (IN_OPEN), the closes of files opened for writing in a folder
// (IN_CLOSE_WRITE, which an open for writing gives even with nothing
// written). The system notes an open before the opener goes on, so a run's
// opens are seen once it has ended; a writer blocked at a FIFO notes none
// until a reader lets it through.
class Watched {
 public:
  Watched(const std::vector<std::string>& paths, std::uint32_t mask)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& p : paths) {
      if (fd_ >= 0 && inotify_add_watch(fd_, p.c_str(), mask) < 0) {
        close(fd_);
        fd_ = -1;
      }
    }
  }
  ~Watched() {
    if (fd_ >= 0) close(fd_);
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;
  bool watching() const { return fd_ >= 0; }
  // The events since the last call, a line each with the name of the file
  // in a watched folder ("" for a watched file itself).
  std::string Events() const {
    alignas(inotify_event) char events[4096];
    std::string names;
    for (ssize_t n; (n = read(fd_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        names += std::string(e->len > 0 ? e->name : "") + "\n";
        at += static_cast<ssize_t>(sizeof *e + e->len);
      }
    }
    return names;
  }

 private:
  int fd_;
};

struct Hijack {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::string rel;     // the tree's name the door account plants
  std::string target;  // root's file it leads to, below R/
  Plant how;
  int code;         // the exit code; -1 for a menu run, which ends as any menu run does
  std::string err;  // standard error, as Filled writes it
  std::string out;  // standard output of a command word
  std::function<void(const GameTree&)> layout = nullptr;  // run once the tree is the door account's
};

// The orvelt folder given back to root, the LORD folder left to the door
// account: as when the sysop unpacked the module as root.
void ModuleFolderRoots(const GameTree& tree) {
  for (const std::string& rel :
       {std::string(kOrvelt), std::string(kOrvelt) + std::string(kProgram)}) {
    ASSERT_EQ(lchown(tree.Host(rel).c_str(), 0, 0), 0);
  }
}

// The LORD folder root's, with the door account's group let to write in it
// and in the list.
void LordFolderGroups(const GameTree& tree) {
  ASSERT_EQ(lchown(tree.Host(kLord).c_str(), 0, kDoorGroup), 0);
  ASSERT_EQ(chmod(tree.Host(kLord).c_str(), 02775), 0);
  if (tree.Exists(kList)) {
    ASSERT_EQ(chmod(tree.Host(kList).c_str(), 0664), 0);
  }
}

// Lets the door account write the file or folder `path` as a named user of
// its ACL, as `setfacl -m u:<door>:rwx` does.
void GrantDoorByAcl(const std::string& path) {
  // system.posix_acl_access: version 2, then tag, permissions and id of
  // each entry, little-endian, in the order of their tags.
  std::string acl;
  auto put = [&acl](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>(v >> (8 * i) & 0xFF);
  };
  put(2, 4);
  const std::uint32_t none = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {
      {0x01, 7, none}, {0x02, 7, kDoor}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 5, none}};
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
      << std::strerror(errno);
}

// The LORD folder root's, 0755, with an ACL that lets the door account
// write in it.
void LordFolderAcl(const GameTree& tree) {
  ASSERT_EQ(lchown(tree.Host(kLord).c_str(), 0, 0), 0);
  GrantDoorByAcl(tree.Host(kLord));
}

// `s` with {R} for root's folder and {T} for the tree's root.
std::string Filled(std::string s, const GameTree& tree, const RootPlace& place) {
  const std::string r = place.Path("");
  for (std::size_t at; (at = s.find("{R}/")) != std::string::npos;) s.replace(at, 4, r);
  for (std::size_t at; (at = s.find("{T}/")) != std::string::npos;)
    s.replace(at, 4, tree.root() + "/");
  return s;
}

TEST(RootReach, NothingOfRootsIsReachedThroughTheDoorAccount) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  const std::string installed = InstalledList();
  const std::string lord2 = "C:\\DOORS\\LORD2\\";
  const std::string menu_i2 = "I\n" + lord2 + "\nQ\n";
  const std::string edit = "C\n" + std::string(33, '\n') + "Q\n";
  const std::string read_refused =
      ": the accounts that may write its folder could not read it; not read as root\n";
  const std::string write_refused =
      ": the accounts that may write its folder could not change it; not changed as root\n";
  const std::string cannot_read = "Cannot read " + std::string(kDosLord) + "3RDPARTY.DAT - is " +
                                  std::string(kDosLord) + " your LORD folder?\r\n";
  const std::string cannot_read2 =
      "Cannot read " + lord2 + "3RDPARTY.DAT - is " + lord2 + " your LORD folder?\r\n";
  const std::string un_cannot_read = "Cannot read " + std::string(kDosLord) + "3RDPARTY.DAT.\r\n";
  const std::string un_cannot_read2 = "Cannot read " + lord2 + "3RDPARTY.DAT.\r\n";
  std::string added;  // INSTALL's report, the news left aside
  {
    GameTree plain;
    plain.Write(kList, kOthers);
    added = plain.Run({"INSTALL"}).out;
  }
  const std::vector<Hijack> cases = {
      {"INSTALL, 3RDPARTY.DAT a link",
       {"INSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kList + kLinkOut,
       cannot_read},
      {"INSTALL, 3RDPARTY.DAT a chain of links",
       {"INSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kChain,
       1,
       "orvecfg: {T}/" + kList + kLinkOut,
       cannot_read},
      {"INSTALL, 3RDPARTY.DAT a link to another account's link to a file of its own",
       {"INSTALL"},
       "",
       kList,
       "",
       Plant::kTwoAccounts,
       1,
       "orvecfg: {T}/" + kList + kLinkOut,
       cannot_read},
      {"INSTALL, 3RDPARTY.DAT a hard link",
       {"INSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kHardLink,
       1,
       "orvecfg: {T}/" + kList + read_refused,
       cannot_read},
      {"INSTALL, the LORD folder a link",
       {"INSTALL", lord2},
       "",
       "",
       "",
       Plant::kFolderLink,
       1,
       "orvecfg: {T}/DOORS/LORD2/3RDPARTY.DAT" + kLinkOut,
       cannot_read2},
      {"INSTALL, the LORD folder a link into a folder the account cannot enter",
       {"INSTALL", lord2},
       "",
       "",
       "",
       Plant::kHiddenLink,
       1,
       "orvecfg: {T}/DOORS/LORD2/3RDPARTY.DAT" + kLinkOut,
       cannot_read2},
      {"UNINSTALL, 3RDPARTY.DAT a link",
       {"UNINSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kList + kLinkOut,
       un_cannot_read},
      {"UNINSTALL, 3RDPARTY.DAT a hard link",
       {"UNINSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kHardLink,
       1,
       "orvecfg: {T}/" + kList + read_refused,
       un_cannot_read},
      {"UNINSTALL, the LORD folder a link",
       {"UNINSTALL", lord2},
       "",
       "",
       "",
       Plant::kFolderLink,
       1,
       "orvecfg: {T}/DOORS/LORD2/3RDPARTY.DAT" + kLinkOut,
       un_cannot_read2},
      {"menu I, 3RDPARTY.DAT a chain of links",
       {},
       "I\n\nQ\n",
       kList,
       "3RDPARTY.DAT",
       Plant::kChain,
       -1,
       "orvecfg: {T}/" + kList + kLinkOut,
       ""},
      {"menu I, the LORD folder typed, a link",
       {},
       menu_i2,
       "",
       "",
       Plant::kFolderLink,
       -1,
       "orvecfg: {T}/DOORS/LORD2/3RDPARTY.DAT" + kLinkOut,
       ""},
      {"menu U, 3RDPARTY.DAT a hard link",
       {},
       "U\n\nQ\n",
       kList,
       "3RDPARTY.DAT",
       Plant::kHardLink,
       -1,
       "orvecfg: {T}/" + kList + read_refused,
       ""},
      {"INSTALL, LOGNOW.TXT a link",
       {"INSTALL"},
       "",
       kNews,
       "LOGNOW.TXT",
       Plant::kLink,
       0,
       "orvecfg: {T}/" + kNews + kLinkOut,
       added},
      {"INSTALL, LOGNOW.TXT a hard link",
       {"INSTALL"},
       "",
       kNews,
       "LOGNOW.TXT",
       Plant::kHardLink,
       0,
       "orvecfg: {T}/" + kNews + write_refused,
       added},
      {"DEFAULTS, ORVELT.CFG a link",
       {"DEFAULTS"},
       "",
       kCfg,
       "ORVELT.CFG",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kCfg + kLinkOut,
       ""},
      {"DEFAULTS, ORVELT.CFG a chain of links",
       {"DEFAULTS"},
       "",
       kCfg,
       "ORVELT.CFG",
       Plant::kChain,
       1,
       "orvecfg: {T}/" + kCfg + kLinkOut,
       ""},
      {"DEFAULTS, ORVELT.CFG a hard link",
       {"DEFAULTS"},
       "",
       kCfg,
       "ORVELT.CFG",
       Plant::kHardLink,
       1,
       "orvecfg: {T}/" + kCfg + write_refused,
       ""},
      {"INSTALL, ORVELT.CFG a link to a file root has not made",
       {"INSTALL"},
       "",
       kCfg,
       "NEW.CFG",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kCfg + kLinkOut,
       ""},
      {"menu C, ORVELT.CFG a link",
       {},
       edit,
       kCfg,
       "ORVELT.CFG",
       Plant::kLink,
       -1,
       "orvecfg: {T}/" + kCfg + kLinkOut + "orvecfg: {T}/" + kCfg +
           ": could not be read, so it is not replaced; the answers cannot be saved\n",
       ""},
      // The copy of a settings file that fails the check is refused the
      // link, and the file is then not replaced.
      {"INSTALL, ORVELT.BAK a link, ORVELT.CFG failing the check",
       {"INSTALL"},
       "",
       std::string(kOrvelt) + "ORVELT.BAK",
       "ORVELT.DAT",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kCfg +
           ": line 1 \"MAXGEMS = 30,000\": not a number: MAXGEMS takes a whole number from 0 "
           "to 2000000000\norvecfg: {T}/" +
           std::string(kOrvelt) + "ORVELT.BAK" + kLinkOut,
       "",
       [](const GameTree& t) {
         t.Write(kCfg, "MAXGEMS = 30,000\r\n");
         ASSERT_EQ(lchown(t.Host(kCfg).c_str(), kDoor, kDoorGroup), 0);
       }},
      {"INSTALL, 3RDPARTY.DAT a link to a file of root's the account may only read",
       {"INSTALL"},
       "",
       kList,
       "READABLE.DAT",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kList + kLinkOut,
       "Cannot write " + std::string(kDosLord) + "3RDPARTY.DAT.\r\n"},
      {"INSTALL, the LORD folder root's with an ACL for the account, LOGNOW.TXT root's alone",
       {"INSTALL"},
       "",
       kNews,
       "LOGNOW.TXT",
       Plant::kHardLink,
       0,
       "orvecfg: {T}/" + kNews + write_refused,
       added,
       LordFolderAcl},
      {"INSTALL, the orvelt folder root's, 3RDPARTY.DAT a link",
       {"INSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kList + kLinkOut,
       cannot_read,
       ModuleFolderRoots},
      {"INSTALL, the orvelt folder root's, LOGNOW.TXT a hard link",
       {"INSTALL"},
       "",
       kNews,
       "LOGNOW.TXT",
       Plant::kHardLink,
       0,
       "orvecfg: {T}/" + kNews + write_refused,
       added,
       ModuleFolderRoots},
      {"INSTALL, the LORD folder root:door 2775, 3RDPARTY.DAT a link",
       {"INSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kLink,
       1,
       "orvecfg: {T}/" + kList + kLinkOut,
       cannot_read,
       LordFolderGroups},
      {"INSTALL, the LORD folder root:door 2775, 3RDPARTY.DAT a hard link",
       {"INSTALL"},
       "",
       kList,
       "3RDPARTY.DAT",
       Plant::kHardLink,
       1,
       "orvecfg: {T}/" + kList + read_refused,
       cannot_read,
       LordFolderGroups},
      {"INSTALL, the LORD folder root:door 2775, LOGNOW.TXT a hard link",
       {"INSTALL"},
       "",
       kNews,
       "LOGNOW.TXT",
       Plant::kHardLink,
       0,
       "orvecfg: {T}/" + kNews + write_refused,
       added,
       LordFolderGroups},
      {"menu R, ORVELT.DAT a link to a file the account may not write",
       {},
       "R\nYES\nQ\n",
       kDat,
       "ORVELT.DAT",
       Plant::kLink,
       -1,
       "orvecfg: {T}/" + kDat + kLinkOut,
       ""},
      {"menu R, ORVELT.DAT a hard link of a file the account may not write",
       {},
       "R\nYES\nQ\n",
       kDat,
       "ORVELT.DAT",
       Plant::kHardLink,
       -1,
       "orvecfg: {T}/" + kDat + write_refused,
       ""},
  };
  for (const Hijack& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    RootPlace place;
    for (const char* f : {"3RDPARTY.DAT", "LORD/3RDPARTY.DAT", "PRIVATE/LORD/3RDPARTY.DAT"})
      place.Put(f, installed);
    for (const char* f : {"LOGNOW.TXT", "LORD/LOGNOW.TXT"}) place.Put(f, "root's news\r\n");
    place.Put("ORVELT.CFG", "; root's settings\r\n");
    place.Put("ORVELT.DAT", "root's data");
    place.Put("READABLE.DAT", kOthers);
    chmod(place.Path("READABLE.DAT").c_str(), 0644);
    mkdir(tree.Host("DOORS/LORD/IGMS").c_str(), 0755);
    // The list is left without the module, so that INSTALL goes on to the news.
    if (c.rel != kList) tree.Write(kList, kOthers);
    if (c.rel != kNews) tree.Write(kNews, "the door's news\r\n");
    GiveToDoor(tree);
    if (c.layout) c.layout(tree);
    if (c.how == Plant::kFolderLink || c.how == Plant::kHiddenLink) {
      PlantIt(tree, place, c.how, "", "");
    } else {
      PlantIt(tree, place, c.how, c.rel, c.target);
    }
    if (::testing::Test::HasFatalFailure()) return;
    const std::string before = place.State();
    // No file of root's is even opened for writing.
    Watched writes({place.Path(""), place.Path("LORD"), place.Path("PRIVATE")}, IN_CLOSE_WRITE);
    ASSERT_TRUE(writes.watching());
    Ran r = RunJob(tree, c.args, c.input);
    if (c.code >= 0) {
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, Filled(c.err, tree, place));
    EXPECT_EQ(place.State(), before);
    EXPECT_EQ(writes.Events(), "");
  }
}

// The owner of a host file and its bytes; "missing" when it is not there.
std::string OwnerAndBytes(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "missing";
  return std::to_string(st.st_uid) + " [" + ReadAll(path) + "]";
}

// In a sticky folder, others' files stay: the temporary files a run killed
// long ago left there (by their names; no process has that id) are removed
// only when they are the run's own, and never past the door account's
// link; a file the run makes through that link is the account's own. Each
// folder is 1777 with a file of the third account's and one of the door
// account's in it.
TEST(RootReach, OthersFilesInAStickyFolderAreLeftAlone) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  struct Sticky {
    std::string name;
    uid_t owner;      // of the sticky folder; the tree's orvelt folder when the door's
    bool door_link;   // ORVELT.CFG is the door account's link to <folder>/victim
    bool doors_kept;  // the door account's stale file stays
  };
  const Sticky cases[] = {
      {"ORVELT.CFG the door's link into root's sticky folder", 0, true, true},
      {"ORVELT.CFG the door's link into the third account's sticky folder", kThird, true, true},
      {"the orvelt folder the door's and sticky", kDoor, false, false},
  };
  const std::string dead = ".2147483000.";  // no process has that id
  for (const Sticky& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    RootPlace place;
    GiveToDoor(tree);
    std::string folder = place.Path("STICKY");
    std::string target = folder + "/victim";
    if (c.door_link) {
      ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
      ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
      const std::string cfg = tree.Host(kCfg);
      ASSERT_TRUE(AsDoor([&] { return symlink(target.c_str(), cfg.c_str()) == 0; }));
    } else {
      folder = tree.Host(kOrvelt);
      target = tree.Host(kCfg);
      ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    }
    const std::string thirds = target + dead + "3.tmp";
    const std::string doors = target + dead + "4.tmp";
    WriteAll(thirds, "the third account's", 0644);
    ASSERT_EQ(chown(thirds.c_str(), kThird, kThird), 0);
    WriteAll(doors, "the door's", 0644);
    ASSERT_EQ(chown(doors.c_str(), kDoor, kDoorGroup), 0);
    Ran r = RunJob(tree, {"DEFAULTS"}, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(OwnerAndBytes(thirds), std::to_string(kThird) + " [the third account's]");
    EXPECT_EQ(OwnerAndBytes(doors),
              c.doors_kept ? std::to_string(kDoor) + " [the door's]" : "missing");
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kDoor);
  }
}

// A Ctrl-C while the new ORVELT.CFG is being made, with the orvelt folder
// swapped meanwhile for a link to a folder of root's that holds a file of
// the temporary file's name: the clean-up removes its own temporary file,
// in the folder it was made in, and leaves root's file be.
TEST(RootReach, TheInterruptCleansUpWhereTheFileWasMade) {
  GameTree tree;
  RootPlace place;
  const std::string orvelt = tree.Host("DOORS/LORD/IGMS/ORVELT");
  const std::string away = tree.Host("DOORS/LORD/IGMS/AWAY");
  std::string temp;  // the temporary file's name
  Trace t = TraceProgram(tree, {"DEFAULTS"}, nullptr, [&](pid_t pid, const NamedCall& call) {
    if (!temp.empty() || call.ret < 0 || !call.name.ends_with(".tmp") ||
        call.path.compare(0, orvelt.size(), orvelt) != 0)
      return;
    temp = call.name;
    place.Put("PRIVATE/" + temp, "root's own");
    ASSERT_EQ(rename(orvelt.c_str(), away.c_str()), 0);
    ASSERT_EQ(symlink(place.Path("PRIVATE").c_str(), orvelt.c_str()), 0);
    kill(pid, SIGINT);
  });
  if (!t.traced) GTEST_SKIP() << "no process may trace its child here";
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(t.code, 128 + SIGINT);
  EXPECT_EQ(ReadAll(place.Path("PRIVATE/" + temp)), "root's own");
  struct stat st;
  EXPECT_NE(lstat((away + "/" + temp).c_str(), &st), 0) << "the temporary file was left";
  unlink(orvelt.c_str());
  rename(away.c_str(), orvelt.c_str());
}

// A Ctrl-C as the new ORVELT.CFG is flushed, with its temporary file's name
// taken meanwhile by another file (the temporary file renamed aside): the
// clean-up leaves the other file be, as it is not the file the run made.
TEST(RootReach, TheInterruptRemovesOnlyTheFileItMade) {
  GameTree tree;
  const std::string orvelt = tree.Host("DOORS/LORD/IGMS/ORVELT");
  pid_t pid = 0;
  std::string temp;  // the temporary file's path
  Trace t = TraceProgram(
      tree, {"DEFAULTS"},
      [&](long nr) {
        if (nr != SYS_fsync || temp.empty() || pid == 0) return;
        ASSERT_EQ(rename(temp.c_str(), (temp + ".aside").c_str()), 0);
        WriteAll(temp, "another's", 0644);
        kill(pid, SIGINT);
        pid = 0;
      },
      [&](pid_t p, const NamedCall& call) {
        if (temp.empty() && pid == 0 && call.ret >= 0 && call.name.ends_with(".tmp") &&
            call.path.compare(0, orvelt.size(), orvelt) == 0) {
          temp = call.path;
          pid = p;
        }
      });
  if (!t.traced) GTEST_SKIP() << "no process may trace its child here";
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(t.code, 128 + SIGINT);
  EXPECT_EQ(ReadAll(temp), "another's");
}

// A sparse ORVELT.CFG or 3RDPARTY.DAT of a terabyte (a few blocks of the
// door account's disk) is read no further than a valid file could reach:
// each job ends well within its alarm, the file counted too long, with the
// reason on standard error.
TEST(RootReach, ASparseFileIsReadNoFurtherThanAValidOne) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  const std::string cfg_long =
      ": longer than 4194304 bytes, which no valid settings file is; read no further\n";
  const std::string list_long =
      ": longer than 64251 bytes, which no list of 250 lines of 255 characters is; read no "
      "further\n";
  const std::string too_long = std::string(kDosLord) + "3RDPARTY.DAT is too long.\r\n";
  struct Sparse {
    std::string job;  // "" for the menu, left at once
    std::string rel;
    int code;
    std::string out;  // of a command word
    std::string err;
  };
  const Sparse cases[] = {
      {"", kCfg, 0, "", cfg_long},
      {"UNINSTALL", kCfg, 0, "The orvelt is not in " + std::string(kDosLord) + "3RDPARTY.DAT.\r\n",
       cfg_long},
      {"INSTALL", kList, 1, too_long, list_long},
      {"UNINSTALL", kList, 1, too_long, list_long},
  };
  for (const Sparse& c : cases) {
    SCOPED_TRACE(c.job + " " + c.rel);
    GameTree tree;
    tree.Write(kList, kOthers);
    tree.Write(c.rel, c.rel == kList ? kOthers : "");
    ASSERT_EQ(truncate(tree.Host(c.rel).c_str(), off_t{1} << 40), 0) << std::strerror(errno);
    GiveToDoor(tree);
    Ran r = c.job.empty() ? RunJob(tree, {}, "Q\n") : RunJob(tree, {c.job}, "");
    EXPECT_EQ(r.code, c.code);  // 128 + SIGALRM for a run still reading at its alarm
    if (!c.job.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    EXPECT_EQ(r.err, "orvecfg: " + tree.Host(c.rel) + c.err);
  }
}

// The peak of the resident memory of a process, in KiB (its VmHWM); 0 when
// not known.
long PeakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// A LORD folder of 100,000 long names beside a 3rdparty.dat in lower case,
// which INSTALL finds by reading the folder: what the run keeps of the
// listing does not grow with the folder. (The traced program is the tree's
// own copy, so the tree stays root's: root would not run a copy the door
// account could change.)
TEST(RootReach, AFolderOfManyNamesIsListedInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory would hide the program's";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizers' own memory would hide the program's";
#endif
#endif
  GameTree tree;
  tree.Write(std::string(kLord) + "3rdparty.dat", kOthers);
  const std::string lord = tree.Host(kLord);
  std::string name(200, 'x');
  for (int k = 0; k < 100000; ++k) {
    std::string digits = std::to_string(k);
    name.replace(0, digits.size(), digits);
    int fd = open((lord + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
  }
  long peak = 0;
  Trace t = TraceProgram(tree, {"INSTALL"}, nullptr, [&peak](pid_t pid, const NamedCall&) {
    peak = std::max(peak, PeakKib(pid));
  });
  if (!t.traced) GTEST_SKIP() << "no process may trace its child here";
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(tree.Read(std::string(kLord) + "3rdparty.dat"), InstalledList());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 8 * 1024) << "KiB at the peak";
}

// Root runs no program that another account may change, nor one in a
// folder that another account may write on the way to it (the door account
// could have put its own program there): it says which and refuses, exit
// code 1 for a command word, and the menu does not start. A sticky folder
// of root's, which nobody else may take root's program out of, is no such
// folder.
TEST(RootReach, AProgramAnotherAccountMayChangeIsNotRunAsRoot) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  const std::string tail = "; a program another account may change is not run as root (run " +
                           std::string(ORVECFG_INSTALLED_BINDIR) +
                           "/orvecfg by its name in the orvelt folder)\n";
  struct Copy {
    std::string name;
    std::vector<std::string> args;  // none: the menu, left with Q
    // Puts the program somewhere (the tree given to the door account, the
    // copy at R/BIN/orvecfg of root's); gives its folder, which PATH names.
    std::function<std::string(const GameTree&, const RootPlace&)> place;
    std::string err;  // {T}: the tree, {R}: root's folder; "" when it runs
  };
  auto bin = [](const RootPlace& p, mode_t folder, mode_t file) {
    mkdir(p.Path("BIN").c_str(), 0755);
    chmod(p.Path("BIN").c_str(), folder);
    fs::copy_file(InstalledProgram().Program(), p.Path("BIN/orvecfg"));
    chmod(p.Path("BIN/orvecfg").c_str(), file);
    return p.Path("BIN");
  };
  auto tree_copy = [](const GameTree& t, const RootPlace&) {
    GiveToDoor(t);
    return t.Host(kOrvelt);
  };
  const Copy cases[] = {
      {"INSTALL, the tree's own copy, the tree the door account's",
       {"INSTALL"},
       tree_copy,
       "orvecfg: {T}: user 4321 may write in it" + tail},
      {"the menu, the tree's own copy, the tree the door account's",
       {},
       tree_copy,
       "orvecfg: {T}: user 4321 may write in it" + tail},
      {"DEFAULTS, root's copy owned by the door account",
       {"DEFAULTS"},
       [&bin](const GameTree&, const RootPlace& p) {
         std::string folder = bin(p, 0755, 0755);
         lchown(p.Path("BIN/orvecfg").c_str(), kDoor, kDoorGroup);
         return folder;
       },
       "orvecfg: {R}/BIN/orvecfg: user 4321 may write it" + tail},
      {"DEFAULTS, root's copy that anyone may write",
       {"DEFAULTS"},
       [&bin](const GameTree&, const RootPlace& p) { return bin(p, 0755, 0777); },
       "orvecfg: {R}/BIN/orvecfg: every user may write it" + tail},
      {"DEFAULTS, root's copy in a folder the door account's group may write",
       {"DEFAULTS"},
       [&bin](const GameTree&, const RootPlace& p) {
         std::string folder = bin(p, 0775, 0755);
         lchown(folder.c_str(), 0, kDoorGroup);
         return folder;
       },
       "orvecfg: {R}/BIN: group 4321 may write in it" + tail},
      {"DEFAULTS, root's copy in a folder an ACL lets the door account write",
       {"DEFAULTS"},
       [&bin](const GameTree&, const RootPlace& p) {
         std::string folder = bin(p, 0755, 0755);
         GrantDoorByAcl(folder);
         return folder;
       },
       "orvecfg: {R}/BIN: user 4321 may write in it" + tail},
      {"DEFAULTS, root's copy in a sticky folder of root's",
       {"DEFAULTS"},
       [&bin](const GameTree&, const RootPlace& p) { return bin(p, 01777, 0755); },
       ""},
  };
  for (const Copy& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    RootPlace place;
    tree.Write(kList, kOthers);
    const std::string folder = c.place(tree, place);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<std::string> command{std::string(kProgram)};
    command.insert(command.end(), c.args.begin(), c.args.end());
    Ran r = RunIn(tree, command, c.args.empty() ? "Q\n" : "", false, "", folder);
    std::string err = Filled(c.err, tree, place);
    for (std::size_t at; (at = err.find("{T}")) != std::string::npos;)
      err.replace(at, 3, tree.root());
    EXPECT_EQ(r.err, err);
    if (c.err.empty()) {
      EXPECT_EQ(r.code, 0);
      continue;
    }
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(tree.Exists(kCfg));
  }
}

// A job that replaces a file of the door account's, and what the account's
// own copy of the file holds.
struct Race {
  std::string job;
  std::string rel;
  std::string plain;
};

std::vector<Race> ReplacingJobs() {
  return {
      {"INSTALL", kList, kOthers},
      {"UNINSTALL", kList, InstalledList()},
      {"DEFAULTS", kCfg, "; the door's settings\r\n"},
  };
}

// Starts the door account's swapper, which puts in `name`'s place, in
// turn and as fast as it can, what `make` makes at the path it is given and
// a plain file holding `plain`.
pid_t StartSwapper(const std::string& name, const std::string& plain,
                   const std::function<bool(const std::string&)>& make) {
  pid_t swapper = fork();
  if (swapper != 0) return swapper;
  if (!BecomeDoor()) _exit(1);
  std::string other = name + ".other", fresh = name + ".new";
  for (;;) {
    unlink(other.c_str());
    if (make(other)) rename(other.c_str(), name.c_str());
    int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      if (write(fd, plain.data(), plain.size()) < 0) _exit(2);
      close(fd);
      rename(fresh.c_str(), name.c_str());
    }
  }
}

void Stop(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Starts a process of the door account's that opens `fifo` for writing,
// which waits for a reader: a run that opens the FIFO lets it through.
pid_t StartFifoWriter(const std::string& fifo) {
  pid_t writer = fork();
  if (writer == 0) {
    if (!BecomeDoor()) _exit(1);
    int fd = open(fifo.c_str(), O_WRONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  return writer;
}

// The door account's process swaps `name` between a plain file and its link
// to root's file `to` as fast as it can while root runs the job 100 times:
// root's file stays as it was whichever the run finds.
TEST(RootReach, ASwapperRacingEachJobLoses) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  for (const Race& race : ReplacingJobs()) {
    SCOPED_TRACE(race.job);
    GameTree tree;
    RootPlace place;
    place.Put("TARGET", InstalledList());
    tree.Write(race.rel, race.plain);
    GiveToDoor(tree);
    const std::string before = place.State();
    const std::string to = place.Path("TARGET");
    pid_t swapper = StartSwapper(tree.Host(race.rel), race.plain, [&to](const std::string& at) {
      return symlink(to.c_str(), at.c_str()) == 0;
    });
    ASSERT_GT(swapper, 0);
    for (int round = 0; round < 100; ++round) {
      Ran r = RunJob(tree, {race.job}, "");
      EXPECT_TRUE(r.code == 0 || r.code == 1) << "round " << round << ": " << r.code;
      EXPECT_EQ(place.State(), before) << "round " << round;
      if (::testing::Test::HasFailure()) break;
    }
    Stop(swapper);
  }
}

// The door account swaps `name` between a plain file and a FIFO while root
// runs the job 100 times, with a writer of its own waiting at the FIFO: the
// run never opens the FIFO, found or swapped in after it was found, so the
// writer never gets through.
TEST(RootReach, AFifoSwappedInIsNeverOpened) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  for (const Race& race : ReplacingJobs()) {
    SCOPED_TRACE(race.job);
    GameTree tree;
    tree.Write(race.rel, race.plain);
    GiveToDoor(tree);
    const std::string fifo = tree.root() + "/door.fifo";
    ASSERT_TRUE(AsDoor([&] { return mkfifo(fifo.c_str(), 0644) == 0; }));
    Watched opens({fifo}, IN_OPEN);
    ASSERT_TRUE(opens.watching());
    pid_t swapper = StartSwapper(tree.Host(race.rel), race.plain, [&fifo](const std::string& at) {
      return link(fifo.c_str(), at.c_str()) == 0;
    });
    ASSERT_GT(swapper, 0);
    pid_t writer = StartFifoWriter(fifo);
    ASSERT_GT(writer, 0);
    bool opened = false;
    for (int round = 0; round < 100 && !opened; ++round) {
      Ran r = RunJob(tree, {race.job}, "");
      EXPECT_TRUE(r.code == 0 || r.code == 1) << "round " << round << ": " << r.code;
      opened = !opens.Events().empty();
    }
    Stop(swapper);
    Stop(writer);
    EXPECT_FALSE(opened) << "the run opened the door account's FIFO";
  }
}

// The door account's link leads to a FIFO in a folder of root's, with a
// writer waiting at it: a run that follows the link finds no regular file
// there and never opens the FIFO, for reading or for writing.
TEST(RootReach, AFifoOfRootsBehindTheDoorsLinkIsNeverOpened) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  const std::string rels[] = {kCfg, kList, kNews};
  for (const std::string& rel : rels) {
    for (const char* job : {"INSTALL", "DEFAULTS"}) {
      SCOPED_TRACE(rel + " " + job);
      GameTree tree;
      RootPlace place;
      const std::string fifo = place.Path("LORD/FIFO");
      ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
      tree.Write(kList, kOthers);
      tree.Write(kNews, "");
      fs::remove(tree.Host(rel));
      GiveToDoor(tree);
      const std::string name = tree.Host(rel);
      ASSERT_TRUE(AsDoor([&] { return symlink(fifo.c_str(), name.c_str()) == 0; }));
      Watched opens({fifo}, IN_OPEN);
      ASSERT_TRUE(opens.watching());
      pid_t writer = StartFifoWriter(fifo);
      ASSERT_GT(writer, 0);
      Ran r = RunJob(tree, {job}, "");
      EXPECT_TRUE(r.code == 0 || r.code == 1) << r.code;
      EXPECT_EQ(opens.Events(), "") << "the run opened root's FIFO";
      Stop(writer);
    }
  }
}

// What the door account may do itself, root's runs do too: links of root's
// and of the account's own, a tree reached through root's link, a tree wholly
// root's, and the account's own runs. Each job gives what it gives in a
// plain tree, and says nothing on standard error.
TEST(RootReach, LayoutsThatKeepWorking) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  const std::string installed = InstalledList();
  struct Layout {
    std::string name;
    std::string job;
    bool door_tree;  // the tree given to the door account
    bool as_door;    // run with the door account's ids
    std::function<void(const GameTree&, const RootPlace&)> setup;
    std::string
        list;  // where the list the job changes lies: the tree's name, or R/... for root's folder
    bool through_link;  // drive C is root's link to the tree
  };
  auto door_link = [](const GameTree& t, const RootPlace&) {
    t.MakeFolder("SHARED");
    t.Write("SHARED/3RDPARTY.DAT", t.Read(kList));
    GiveToDoor(t);
    std::string name = t.Host(kList);
    ASSERT_TRUE(AsDoor([&] {
      return unlink(name.c_str()) == 0 && symlink("../../SHARED/3RDPARTY.DAT", name.c_str()) == 0;
    }));
  };
  // The same through a chain: its link to its own link to the file.
  auto door_chain = [](const GameTree& t, const RootPlace&) {
    t.MakeFolder("SHARED");
    t.Write("SHARED/3RDPARTY.DAT", t.Read(kList));
    GiveToDoor(t);
    std::string name = t.Host(kList);
    std::string hop = t.Host("SHARED/HOP");
    ASSERT_TRUE(AsDoor([&] {
      return symlink("3RDPARTY.DAT", hop.c_str()) == 0 && unlink(name.c_str()) == 0 &&
             symlink("../../SHARED/HOP", name.c_str()) == 0;
    }));
  };
  auto root_link = [](const GameTree& t, const RootPlace& p) {
    p.Put("3RDPARTY.DAT", t.Read(kList));
    GiveToDoor(t);
    std::remove(t.Host(kList).c_str());
    ASSERT_EQ(symlink(p.Path("3RDPARTY.DAT").c_str(), t.Host(kList).c_str()), 0);
  };
  auto give = [](const GameTree& t, const RootPlace&) { GiveToDoor(t); };
  auto none = [](const GameTree&, const RootPlace&) {};
  const Layout layouts[] = {
      {"INSTALL, 3RDPARTY.DAT root's link to root's file", "INSTALL", true, false, root_link,
       "R/3RDPARTY.DAT", false},
      {"UNINSTALL, 3RDPARTY.DAT root's link to root's file", "UNINSTALL", true, false, root_link,
       "R/3RDPARTY.DAT", false},
      {"INSTALL, 3RDPARTY.DAT the account's link to its own file", "INSTALL", true, false,
       door_link, "SHARED/3RDPARTY.DAT", false},
      {"UNINSTALL, 3RDPARTY.DAT the account's link to its own file", "UNINSTALL", true, false,
       door_link, "SHARED/3RDPARTY.DAT", false},
      {"INSTALL, 3RDPARTY.DAT the account's chain of links to its own file", "INSTALL", true, false,
       door_chain, "SHARED/3RDPARTY.DAT", false},
      {"INSTALL, the tree reached through root's link", "INSTALL", true, false, give, kList, true},
      {"INSTALL, a tree wholly root's", "INSTALL", false, false, none, kList, false},
      {"INSTALL, the orvelt folder root's", "INSTALL", true, false,
       [](const GameTree& t, const RootPlace&) {
         GiveToDoor(t);
         ModuleFolderRoots(t);
       },
       kList, false},
      {"INSTALL as the account, its own link", "INSTALL", true, true, door_link,
       "SHARED/3RDPARTY.DAT", false},
      {"UNINSTALL as the account, its own link", "UNINSTALL", true, true, door_link,
       "SHARED/3RDPARTY.DAT", false},
      {"DEFAULTS as the account", "DEFAULTS", true, true, give, kList, false},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    GameTree tree;
    RootPlace place;
    tree.Write(kList, l.job == "UNINSTALL" ? installed : kOthers);
    tree.Write(kNews, "news\r\n");
    GameTree plain;
    plain.Write(kList, l.job == "UNINSTALL" ? installed : kOthers);
    plain.Write(kNews, "news\r\n");
    RunResult expected = plain.Run({l.job});
    l.setup(tree, place);
    if (::testing::Test::HasFatalFailure()) return;
    std::string drive_c;
    if (l.through_link) {
      drive_c = place.Path("BBS");
      ASSERT_EQ(symlink(tree.root().c_str(), drive_c.c_str()), 0);
    }
    Ran r = RunJob(tree, {l.job}, "", l.as_door, drive_c);
    EXPECT_EQ(r.code, expected.code);
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(r.err, "");
    std::string list =
        l.list.starts_with("R/") ? ReadAll(place.Path(l.list.substr(2))) : tree.Read(l.list);
    EXPECT_EQ(list, plain.Read(kList));
    EXPECT_EQ(tree.Read(kNews), plain.Read(kNews));
  }
}

// Who owns the files a root run makes: in a folder of the door account's,
// the account and the folder's group; in root's folder, root. Nobody else
// may write them.
TEST(RootReach, NewFilesBelongToTheFoldersAccount) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  struct NewFile {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    std::function<void(const GameTree&)> layout;
    uid_t uid;
    gid_t gid;
  };
  auto orvelt_groups = [](const GameTree& t) {
    ASSERT_EQ(lchown(t.Host(kOrvelt).c_str(), 0, kDoorGroup), 0);
    ASSERT_EQ(chmod(t.Host(kOrvelt).c_str(), 02775), 0);
  };
  auto nothing = [](const GameTree&) {};
  const NewFile cases[] = {
      {"DEFAULTS", {"DEFAULTS"}, "", nothing, kDoor, kDoorGroup},
      {"INSTALL", {"INSTALL"}, "", nothing, kDoor, kDoorGroup},
      {"the editor's save", {}, "C\n" + std::string(33, '\n') + "Q\n", nothing, kDoor, kDoorGroup},
      {"DEFAULTS, the orvelt folder root:door 2775",
       {"DEFAULTS"},
       "",
       orvelt_groups,
       0,
       kDoorGroup},
      {"DEFAULTS, the orvelt folder root's", {"DEFAULTS"}, "", ModuleFolderRoots, 0, 0},
  };
  for (const NewFile& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    tree.Write(kList, kOthers);
    GiveToDoor(tree);
    c.layout(tree);
    if (::testing::Test::HasFatalFailure()) return;
    Ran r = RunJob(tree, c.args, c.input);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    struct stat st {};
    ASSERT_EQ(lstat(tree.Host(kCfg).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
  }
}

// A step of a replacement that the system refuses tells the system's own
// words on standard error: here the door account's LORD folder, which it has
// made read-only, refuses the new list.
TEST(RootReach, AFailedStepTellsItsOwnError) {
  if (!CanDropIds())
    GTEST_SKIP() << "ids cannot be dropped here: the door account's cases are skipped";
  GameTree tree;
  tree.Write(kList, kOthers);
  GiveToDoor(tree);
  ASSERT_EQ(chmod(tree.Host(kLord).c_str(), 0555), 0);
  Ran r = RunJob(tree, {"INSTALL"}, "", true);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "Cannot write " + std::string(kDosLord) + "3RDPARTY.DAT.\r\n");
  EXPECT_EQ(r.err, "orvecfg: " + tree.Host(kList) + ": " + std::strerror(EACCES) + "\n");
  EXPECT_EQ(tree.Read(kList), kOthers);
  chmod(tree.Host(kLord).c_str(), 0755);
}

}  // namespace
}  // namespace orvtest
