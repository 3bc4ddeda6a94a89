// Every failed job says why on standard error, in the words of what failed:
// the program's own read-only rule as "read-only", a file too large for the
// system's limit, a full file system (a small tmpfs in a mount namespace of
// the run's own), and a tree in an overlay whose upper layer is full, where
// the module list can be read but not written. Each case runs the real
// program; standard output stays as the job's text has it.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game_tree.h"
#include "tests/test_data.h"

namespace orvtest {
namespace {

const std::string kOthers = "C:\\DOORS\\MOD\\START.EXE * C:\\DOORS\\LORD\\\r\n`2Another module\r\n";
const std::string kEntry = std::string(kDosOrvelt) + "ORVELT.EXE * " + std::string(kDosLord);
const std::string kOurPair = kEntry + "\r\n`%Brackenmor's `0Orvelt\r\n";
const std::string kAdded =
    "Added to " + kDosList + ":\r\n  " + kEntry + "\r\n  `%Brackenmor's `0Orvelt\r\n";
const std::string kCannotWrite = "Cannot write " + kDosList + ".\r\n";
const std::string kEdit = "C\n" + std::string(33, '\n') + "Q\n";
const std::string kBak = std::string(kOrvelt) + "ORVELT.BAK";

// Lines on standard error, each about a file of the tree, by its path
// from the tree's root, and the reason given.
using Lines = std::vector<std::pair<std::string, std::string>>;

std::string Told(const std::string& root, const Lines& lines) {
  std::string out;
  for (const auto& [rel, reason] : lines)
    out += "orvecfg: " + root + "/" + rel + ": " + reason + "\n";
  return out;
}

// The menu's editor as it shows itself when every answer is Enter, over the
// default settings, and its last line.
std::string EditorWalk(const std::string& last) {
  GameTree tree;
  tree.Write(kCfg, DefaultCfg());
  std::string out = tree.Run({}, kEdit).out;
  const std::string saved = "Saved ORVELT.CFG.\r\n";
  out.replace(out.find(saved), saved.size(), last);
  return out;
}

// ------------------------------------------------------------ plain trees

struct Case {
  std::string name;
  std::function<void(const GameTree&)> setup;
  std::vector<std::string> args;
  std::string input;
  rlim_t size_limit;  // RLIMIT_FSIZE of the run
  int code;
  std::string out;
  Lines err;
};

TEST(FailureReasons, TheReadOnlyRuleAndTheSystemsLimitsAreNamed) {
  auto read_only = [](std::string rel, std::string bytes) {
    return [rel, bytes](const GameTree& t) {
      t.Write(kCfg, DefaultCfg());
      t.Write(kList, kOthers);
      t.Write(rel, bytes);
      t.SetReadOnly(rel);
    };
  };
  // A reset that finds nothing to delete, as over no ORVELT.DAT at all.
  const std::string no_reset = [] {
    GameTree t;
    t.Write(kCfg, DefaultCfg());
    return t.Run({}, "R\nYES\nQ\n").out;
  }();
  const std::vector<Case> cases = {
      {"DEFAULTS, ORVELT.CFG read-only",
       read_only(kCfg, DefaultCfg()),
       {"DEFAULTS"},
       "",
       RLIM_INFINITY,
       1,
       "",
       {{kCfg, "read-only"}}},
      {"INSTALL, 3RDPARTY.DAT read-only",
       read_only(kList, kOthers),
       {"INSTALL"},
       "",
       RLIM_INFINITY,
       1,
       kCannotWrite,
       {{kList, "read-only"}}},
      {"INSTALL, LOGNOW.TXT read-only: the install stands",
       read_only(kNews, "news\r\n"),
       {"INSTALL"},
       "",
       RLIM_INFINITY,
       0,
       kAdded,
       {{kNews, "read-only"}}},
      {"menu R, ORVELT.DAT read-only",
       read_only(kDat, "players"),
       {},
       "R\nYES\nQ\n",
       RLIM_INFINITY,
       0,
       no_reset,
       {{kDat, "read-only"}}},
      {"menu C, ORVELT.CFG read-only",
       read_only(kCfg, DefaultCfg()),
       {},
       kEdit,
       RLIM_INFINITY,
       0,
       EditorWalk("Could not write ORVELT.CFG!\r\n"),
       {{kCfg, "read-only; the answers cannot be saved"}, {kCfg, "read-only"}}},
      {"DEFAULTS beyond the file size limit",
       [](const GameTree&) {},
       {"DEFAULTS"},
       "",
       100,
       1,
       "",
       {{kCfg, std::strerror(EFBIG)}}},
      {"INSTALL beyond the file size limit",
       [](const GameTree& t) {
         t.Write(kCfg, DefaultCfg());
         t.Write(kList, kOthers);
       },
       {"INSTALL"},
       "",
       kOthers.size() + 10,
       1,
       kCannotWrite,
       {{kList, std::strerror(EFBIG)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    c.setup(tree);
    std::vector<std::string> before;
    for (const std::string& rel : {kCfg, kList, kNews, kDat}) before.push_back(tree.Read(rel));
    rlim_t limit = c.size_limit;
    RunResult r = tree.Run(c.args, c.input, [limit] {
      struct rlimit l = {limit, limit};
      if (setrlimit(RLIMIT_FSIZE, &l) != 0) _exit(125);
    });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, Told(tree.root(), c.err));
    std::vector<std::string> after;
    for (const std::string& rel : {kCfg, kList, kNews, kDat}) after.push_back(tree.Read(rel));
    if (c.out != kAdded) {
      EXPECT_EQ(after, before);
    }
    for (const std::string& name : tree.List(kOrvelt)) EXPECT_FALSE(name.ends_with(".tmp"));
    for (const std::string& name : tree.List(kLord)) EXPECT_FALSE(name.ends_with(".tmp"));
  }
}

// Menu C over a read-only ORVELT.CFG says so before its first question: on
// one stream, the line comes after the choice and ahead of the walk.
TEST(FailureReasons, TheEditorTellsAheadOfItsQuestionsThatTheAnswersWillBeLost) {
  GameTree tree;
  tree.Write(kCfg, DefaultCfg());
  tree.SetReadOnly(kCfg);
  const std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
  const std::string drives = "C=" + tree.root();
  Ran r = RunCommand({"sh", "-c", "exec \"$0\" 2>&1", program}, kEdit, drives.c_str(), tree.root());
  const std::string first = MenuScreen() +
                            Told(tree.root(), {{kCfg, "read-only; the answers cannot be saved"}}) +
                            "\r\nPress Enter to keep a value.";
  EXPECT_EQ(r.out.substr(0, first.size()), first);
  EXPECT_EQ(r.code, 0);
}

// ------------------------------------------- mount namespaces of the run's own

// What a run in a mount namespace left: its output, and a copy of the tree's
// DOORS folder as the run left it (the mounts are gone with the namespace).
struct Mounted {
  Ran ran;
  bool mounted = false;
};

// Runs the tree's program with `args` in a mount namespace where `mount`, a
// shell script with $T the tree's root and $S a copy of its DOORS folder
// made before, puts DOORS on a file system of its own and fills it. The
// DOORS folder as the run left it is copied to AFTER/ in the tree. A script
// that cannot mount ends with 99 and no run.
Mounted RunMounted(const GameTree& tree, const std::string& mount,
                   const std::vector<std::string>& args, const std::string& input) {
  const std::string script =
      "T=\"$1\"; shift; S=$(mktemp -d) && M=$(mktemp -d) || exit 99\n"
      "cp -a \"$T/DOORS\" \"$S/\" || exit 99\n" +
      mount +
      "\n\"$T/DOORS/LORD/IGMS/ORVELT/orvecfg\" \"$@\"; rc=$?\n"
      "cp -a \"$T/DOORS\" \"$T/AFTER\" && rm -f \"$T/AFTER/FILL\"\n"
      "umount \"$T/DOORS\"; umount \"$M\" 2>/dev/null; rm -rf \"$S\" \"$M\"\n"
      "exit $rc\n";
  std::vector<std::string> command = {"unshare", "-m", "sh", "-c", script, "sh", tree.root()};
  command.insert(command.end(), args.begin(), args.end());
  const std::string drives = "C=" + tree.root();
  Mounted m;
  // An ordinary user may not make a mount namespace: unshare itself fails.
  m.ran = RunCommand({"unshare", "-m", "true"}, "", nullptr, "/");
  if (m.ran.code != 0) return m;
  m.ran = RunCommand(command, input, drives.c_str(), tree.root());
  m.mounted = m.ran.code != 99;
  return m;
}

// A tmpfs on DOORS just large enough for the tree, then filled.
std::string FullTmpfs(const GameTree& tree) {
  struct stat st {};
  stat(tree.Host(std::string(kOrvelt) + std::string(kProgram)).c_str(), &st);
  const std::string kib = std::to_string(st.st_size / 1024 + 256);
  return "mount -t tmpfs -o size=" + kib +
         "k orvfull \"$T/DOORS\" || exit 99\n"
         "cp -a \"$S/DOORS/.\" \"$T/DOORS/\" || exit 99\n"
         "dd if=/dev/zero of=\"$T/DOORS/FILL\" bs=4096 2>/dev/null; true";
}

// DOORS an overlay: its lower layer the tree as it was, its upper layer on a
// small tmpfs that is then filled, so that no file can be copied up.
const std::string kFullOverlay =
    "mount -t tmpfs -o size=64k orvupper \"$M\" || exit 99\n"
    "mkdir \"$M/up\" \"$M/work\" || exit 99\n"
    "mount -t overlay -o lowerdir=\"$S/DOORS\",upperdir=\"$M/up\",workdir=\"$M/work\" orvlay "
    "\"$T/DOORS\" || exit 99\n"
    "dd if=/dev/zero of=\"$M/FILL\" bs=4096 2>/dev/null; true";

struct MountedCase {
  std::string name;
  bool overlay;  // else a full tmpfs
  std::function<void(const GameTree&)> setup;
  std::vector<std::string> args;
  std::string input;
  int code;
  std::string out;
  Lines err;
  std::string cfg_after, list_after;
};

TEST(FailureReasons, AFullFileSystemAndAFullOverlayAreNamed) {
  const std::string nospace = std::strerror(ENOSPC);
  const std::string installed = kOthers + kOurPair;
  const std::string faulty = "MAXGEMS = 30,000\r\n";
  auto tree_with = [](std::string cfg, std::string list) {
    return [cfg, list](const GameTree& t) {
      if (!cfg.empty()) t.Write(kCfg, cfg);
      t.Write(kList, list);
    };
  };
  const std::vector<MountedCase> cases = {
      {"DEFAULTS, a full file system",
       false,
       tree_with("", kOthers),
       {"DEFAULTS"},
       "",
       1,
       "",
       {{kCfg, nospace}},
       "",
       kOthers},
      {"DEFAULTS over a hand's file, a full file system",
       false,
       tree_with(HandMadeCfg(), kOthers),
       {"DEFAULTS"},
       "",
       1,
       "",
       {{kCfg, nospace}},
       HandMadeCfg(),
       kOthers},
      {"INSTALL, a full file system",
       false,
       tree_with(DefaultCfg(), kOthers),
       {"INSTALL"},
       "",
       1,
       kCannotWrite,
       {{kList, nospace}},
       DefaultCfg(),
       kOthers},
      {"UNINSTALL, a full file system",
       false,
       tree_with(DefaultCfg(), installed),
       {"UNINSTALL"},
       "",
       1,
       kCannotWrite,
       {{kList, nospace}},
       DefaultCfg(),
       installed},
      {"menu C, a full file system",
       false,
       tree_with(DefaultCfg(), kOthers),
       {},
       kEdit,
       0,
       EditorWalk("Could not write ORVELT.CFG!\r\n"),
       {{kCfg, nospace}},
       DefaultCfg(),
       kOthers},
      {"INSTALL, a file that fails the check, a full file system: no copy, no save",
       false,
       tree_with(faulty, kOthers),
       {"INSTALL"},
       "",
       1,
       "",
       {{kCfg,
         "line 1 \"MAXGEMS = 30,000\": not a number: MAXGEMS takes a whole number from 0 to "
         "2000000000"},
        {kBak, nospace}},
       faulty,
       kOthers},
      {"INSTALL, a full overlay",
       true,
       tree_with(DefaultCfg(), kOthers),
       {"INSTALL"},
       "",
       1,
       kCannotWrite,
       {{kList, nospace}},
       DefaultCfg(),
       kOthers},
      {"UNINSTALL, a full overlay",
       true,
       tree_with(DefaultCfg(), installed),
       {"UNINSTALL"},
       "",
       1,
       kCannotWrite,
       {{kList, nospace}},
       DefaultCfg(),
       installed},
      {"UNINSTALL, a full overlay, nothing to remove",
       true,
       tree_with(DefaultCfg(), kOthers),
       {"UNINSTALL"},
       "",
       0,
       "The orvelt is not in " + kDosList + ".\r\n",
       {},
       DefaultCfg(),
       kOthers},
  };
  for (const MountedCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    c.setup(tree);
    Mounted m = RunMounted(tree, c.overlay ? kFullOverlay : FullTmpfs(tree), c.args, c.input);
    if (!m.mounted) GTEST_SKIP() << "no mount namespace with tmpfs and overlay here: " << m.ran.err;
    EXPECT_EQ(m.ran.code, c.code);
    EXPECT_EQ(m.ran.out, c.out);
    EXPECT_EQ(m.ran.err, Told(tree.root(), c.err));
    EXPECT_EQ(tree.Read("AFTER/" + kCfg.substr(6)), c.cfg_after);
    EXPECT_EQ(tree.Read("AFTER/" + kList.substr(6)), c.list_after);
    for (const char* folder : {"AFTER/LORD/", "AFTER/LORD/IGMS/ORVELT/"}) {
      for (const std::string& name : tree.List(folder)) EXPECT_FALSE(name.ends_with(".tmp"));
    }
  }
}

// Menu C tells ahead of its questions that its answers cannot be saved when
// the orvelt folder takes no new file, which the save must make there: a
// missing ORVELT.CFG on a read-only file system (a read-only mount in a
// namespace of the run's own), and, for an ordinary account, a writable
// ORVELT.CFG in a folder it may not write. The save then fails as told.
TEST(FailureReasons, TheEditorTellsAheadWhenItsFolderTakesNoNewFile) {
  const std::string lost = "; the answers cannot be saved";
  const std::string walk = EditorWalk("Could not write ORVELT.CFG!\r\n");
  {
    SCOPED_TRACE("a missing ORVELT.CFG on a read-only file system");
    GameTree tree;
    const std::string erofs = std::strerror(EROFS);
    Mounted m = RunMounted(tree,
                           "mount --bind \"$S/DOORS\" \"$T/DOORS\" || exit 99\n"
                           "mount -o remount,bind,ro \"$T/DOORS\" || exit 99",
                           {}, kEdit);
    if (!m.mounted) GTEST_SKIP() << "no read-only mount in a namespace here: " << m.ran.err;
    EXPECT_EQ(m.ran.out, walk);
    EXPECT_EQ(m.ran.err, Told(tree.root(), {{kCfg, erofs + lost}, {kCfg, erofs}}));
    EXPECT_FALSE(tree.Exists("AFTER/" + kCfg.substr(6)));
  }
  {
    SCOPED_TRACE("an ordinary account's ORVELT.CFG in a folder it may not write");
    GameTree tree;
    tree.Write(kCfg, DefaultCfg());
    const std::string orvelt = tree.Host(std::string(kOrvelt));
    Ran chown = RunCommand({"chown", "-R", "4321:4321", tree.root()}, "", nullptr, "/");
    ASSERT_EQ(chown.code, 0) << chown.err;
    ASSERT_EQ(chmod(orvelt.c_str(), 0555), 0);
    const std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
    const std::string drives = "C=" + tree.root();
    Ran r = RunCommand({"setpriv", "--reuid=4321", "--regid=4321", "--clear-groups", program},
                       kEdit, drives.c_str(), orvelt);
    if (r.code == 127 || r.err.find("setpriv") != std::string::npos)
      GTEST_SKIP() << "ids cannot be dropped here: " << r.err;
    const std::string denied = std::strerror(EACCES);
    EXPECT_EQ(r.out, walk);
    EXPECT_EQ(r.err, Told(tree.root(), {{kCfg, denied + lost}, {kCfg, denied}}));
    EXPECT_EQ(tree.Read(kCfg), DefaultCfg());
    chmod(orvelt.c_str(), 0755);
  }
}

}  // namespace
}  // namespace orvtest
