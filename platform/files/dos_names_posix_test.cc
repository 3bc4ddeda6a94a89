#include "platform/files/dos_names_posix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/host_posix.h"
#include "platform/system.h"
#include "tests/game_tree.h"

namespace {

using platform::DriveMap;
using platform::HostPathToDos;
using platform::JoinHost;
using platform::OwnFolder;
using platform::OwnFolders;
using platform::ParseDriveMap;
using platform::SplitDosName;
using platform::StartedProgramPath;
using platform::TypedFolderToDos;

TEST(DriveMap, Parse) {
  DriveMap m = ParseDriveMap("C=/srv/bbs;d=/mnt/cd/;bad;E=relative;F=/");
  EXPECT_EQ(m.root['C' - 'A'], "/srv/bbs");
  EXPECT_EQ(m.root['D' - 'A'], "/mnt/cd");
  EXPECT_EQ(m.root['E' - 'A'], "");
  EXPECT_EQ(m.root['F' - 'A'], "/");
  EXPECT_EQ(ParseDriveMap("").root['C' - 'A'], "");
}

TEST(DriveMap, MistakesAreNamed) {
  orvtest::GameTree tree;
  const std::string r = tree.root();
  struct Case {
    std::string entries;
    std::vector<std::string> problems;
    std::string c_root;  // what drive C maps to afterwards
  } cases[] = {
      {"C=" + r, {}, r},
      {"C=" + r + "/;;", {}, r},
      {"C=" + r + " ", {"DOS_DRIVES: cannot read \"C=" + r + " \", ignored"}, ""},
      {"bad;C=relative;=/x;CC=/x;1=/x",
       {"DOS_DRIVES: cannot read \"bad\", ignored",
        "DOS_DRIVES: cannot read \"C=relative\", ignored",
        "DOS_DRIVES: cannot read \"=/x\", ignored", "DOS_DRIVES: cannot read \"CC=/x\", ignored",
        "DOS_DRIVES: cannot read \"1=/x\", ignored"},
       ""},
      {"C=" + r + "/NONE",
       {"DOS_DRIVES: the folder of \"C=" + r + "/NONE\" does not exist"},
       r + "/NONE"},
      {"c=/tmp;C=" + r,
       {"DOS_DRIVES: \"C=" + r + "\" gives drive C: again; the last one counts"},
       r},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    DriveMap m = ParseDriveMap(c.entries, &problems);
    EXPECT_EQ(problems, c.problems) << c.entries;
    EXPECT_EQ(m.root['C' - 'A'], c.c_root) << c.entries;
  }
}

TEST(StartedProgramPath, TheFolderTheOperatorMeans) {
  // The running program is at /srv/bbs/orvelt/orvecfg, with a link to it at
  // /srv/bbs/link/orvecfg; /usr/bin, where the package puts a copy, is the
  // same folder as /bin.
  auto is_running = [](const std::string& p) {
    return p == "/srv/bbs/orvelt/orvecfg" || p == "/srv/bbs/link/orvecfg" ||
           p == "/usr/bin/orvecfg" || p == "/bin/orvecfg" || p == "/home/op/bin/orvecfg";
  };
  auto folder = [](std::string f) { return f == "/bin" ? std::string("/usr/bin") : f; };
  auto same_folder = [&](const std::string& a, const std::string& b) {
    return folder(a) == folder(b);
  };
  struct Case {
    std::string argv0, cwd, path_env, installed, result;
  } cases[] = {
      // A copy or a link, by a path: the folder it was started from.
      {"/srv/bbs/orvelt/orvecfg", "/tmp", "/usr/bin", "", "/srv/bbs/orvelt/orvecfg"},
      {"./orvecfg", "/srv/bbs/orvelt", "", "", "/srv/bbs/orvelt/orvecfg"},
      {"../link/./orvecfg", "/srv/bbs/orvelt", "", "", "/srv/bbs/link/orvecfg"},
      {"/srv/bbs/x/../orvelt//orvecfg", "/tmp", "", "", "/srv/bbs/orvelt/orvecfg"},
      // A bare name: the current folder, wherever PATH found it.
      {"orvecfg", "/srv/bbs/orvelt", "/usr/bin", "", "/srv/bbs/orvelt/orvecfg"},
      {"orvecfg", "/tmp/", "/srv/bbs/orvelt", "", "/tmp/orvecfg"},
      // A folder of commands, by any path: the current folder.
      {"/usr/bin/orvecfg", "/srv/bbs/orvelt", "/usr/local/bin:/usr/bin", "",
       "/srv/bbs/orvelt/orvecfg"},
      {"/bin/orvecfg", "/srv/bbs/orvelt", "/usr/bin", "", "/srv/bbs/orvelt/orvecfg"},
      {"bin/orvecfg", "/home/op", "/sbin:bin", "", "/home/op/orvecfg"},  // relative PATH entry
      {"./orvecfg", "/usr/bin", "/sbin::/x", "", "/usr/bin/orvecfg"},    // empty entry: "."
      {"/usr/bin/orvecfg", "/srv/bbs/orvelt", "/sbin", "/usr/bin", "/srv/bbs/orvelt/orvecfg"},
      {"/usr/bin/orvecfg", "/srv/bbs/orvelt", "/sbin", "/usr/local/bin", "/usr/bin/orvecfg"},
      // A path that leads to some other program: the current folder.
      {"/srv/bbs/other/orvecfg", "/srv/bbs/orvelt", "", "", "/srv/bbs/orvelt/orvecfg"},
      // No current folder.
      {"./orvecfg", "", "", "", ""},
      {"orvecfg", "", "/usr/bin", "", ""},
      {"/srv/bbs/orvelt/orvecfg", "", "", "", "/srv/bbs/orvelt/orvecfg"},
      {"", "/tmp", "/usr/bin", "", "/tmp/orvecfg"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartedProgramPath(c.argv0, c.cwd, c.path_env, c.installed, is_running, same_folder),
              c.result)
        << c.argv0 << " in " << c.cwd << " with PATH " << c.path_env;
  }
}

TEST(TypedFolderToDos, NamedAsTheOrveltFolderIs) {
  // /srv/link is a link to /srv/bbs.
  auto real_path = [](const std::string& p) {
    return p.rfind("/srv/link", 0) == 0 ? "/srv/bbs" + p.substr(9) : p;
  };
  struct Case {
    std::string typed, drives, cwd, dos;
  } cases[] = {
      {"c:\\doors", "C=/srv/bbs", "/tmp", "c:\\doors"},  // kept as typed
      {"C:\\DOORS\\..\\X", "", "/tmp", "C:\\DOORS\\..\\X"},
      {"/srv/bbs/doors/lord", "C=/srv/bbs", "/tmp", "C:\\DOORS\\LORD\\"},
      {"/srv/bbs", "C=/srv/bbs", "/tmp", "C:\\"},  // the drive's own folder
      {"/srv/bbs/x/../lord/.", "C=/srv/bbs;D=/srv/bbs/lord", "/tmp", "D:\\"},
      {"../lord", "C=/srv/bbs", "/srv/bbs/doors", "C:\\LORD\\"},
      {"", "C=/srv/bbs", "/srv/bbs/doors", "C:\\DOORS\\"},  // the current folder
      {"..\\lord", "C=/srv/bbs", "/srv/bbs/doors", "C:\\LORD\\"},
      {"/a/b", "Z=/", "/tmp", "Z:\\A\\B\\"},
      // A root through a link, a folder through a link.
      {"lord", "C=/srv/link", "/srv/bbs", "C:\\LORD\\"},
      {"/srv/link/lord", "C=/srv/bbs", "/tmp", "C:\\LORD\\"},
      {"/srv/link/lord", "C=/srv/link", "/tmp", "C:\\LORD\\"},
      // No drive holds it: the host path with backslashes.
      {"/srv/other/Lord", "C=/srv/bbs", "/tmp", "\\srv\\other\\Lord\\"},
      {"/", "", "/tmp", "\\"},
      {"d:/x", "C=/srv/bbs", "/tmp", "D:\\X\\"},  // a drive not mapped
      {"x/y", "C=/srv/bbs", "", "x\\y\\"},        // no current folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypedFolderToDos(c.typed, ParseDriveMap(c.drives), c.cwd, {}, real_path), c.dos)
        << c.typed << " in " << c.cwd << " with " << c.drives;
  }
}

TEST(HostPathToDos, DrivesAndPlainPaths) {
  DriveMap m = ParseDriveMap("C=/srv/bbs;D=/srv/bbs/doors/");
  EXPECT_EQ(HostPathToDos("/srv/bbs/lord/orvecfg", m), "C:\\LORD\\ORVECFG");
  EXPECT_EQ(HostPathToDos("/srv/bbs/doors/igms/orvecfg", m), "D:\\IGMS\\ORVECFG");  // longest root
  EXPECT_EQ(HostPathToDos("/srv/bbsx/orvecfg", m), "\\srv\\bbsx\\orvecfg");
  EXPECT_EQ(HostPathToDos("/srv/bbs/orvecfg", ParseDriveMap("")), "\\srv\\bbs\\orvecfg");
  EXPECT_EQ(HostPathToDos("/a/b", ParseDriveMap("Z=/")), "Z:\\A\\B");
}

// A DOS name as the file calls split it, before the walk looks at a file:
// drives of either case, a drive-relative name, a host path, a relative
// name, and the program's own folders (here doors/Lord/igms/orvelt, beside
// an upper-case sibling tree), the longest winning, on drive A: (the first
// letter) as on any other.
TEST(SplitDosName, DrivesAndOwnFoldersAsWritten) {
  const std::string r = "/t";
  for (std::string drive : {"A", "C", "Z"}) {
    SCOPED_TRACE("drive " + drive);
    DriveMap m = ParseDriveMap(drive + "=" + r);
    auto own = OwnFolders(r + "/doors/Lord/igms/orvelt/orvecfg", m);
    ASSERT_EQ(own.size(), 5u);
    EXPECT_EQ(own[4].drive, drive[0]);
    EXPECT_EQ(own[4].host, r + "/doors/Lord/igms/orvelt");
    EXPECT_EQ(own[4].parts, (std::vector<std::string>{"DOORS", "LORD", "IGMS", "ORVELT"}));
    EXPECT_EQ(own[0].host, r);
    const std::string d = drive + ":";
    const std::string lower = std::string(1, static_cast<char>(drive[0] - 'A' + 'a')) + ":";
    struct Case {
      std::string name;
      std::vector<OwnFolder> own;
      std::string start;
      std::vector<std::string> parts;
      bool own_whole;
    } cases[] = {
        {d + "\\DOORS\\LORD\\3RDPARTY.DAT", {}, r + "/", {"DOORS", "LORD", "3RDPARTY.DAT"}, false},
        {lower + "\\doors\\lord\\3rdParty.Dat",
         {},
         r + "/",
         {"doors", "lord", "3rdParty.Dat"},
         false},
        {d + "DOORS\\\\LORD\\", {}, r + "/", {"DOORS", "LORD"}, false},
        {d + "\\", {}, r + "/", {}, false},
        {d + "\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG",
         own,
         r + "/doors/Lord/igms/orvelt/",
         {"ORVELT.CFG"},
         false},
        {d + "\\DOORS\\LORD\\IGMS\\ORVELT\\", own, r + "/doors/Lord/igms/orvelt/", {}, true},
        {d + "\\DOORS\\LORD\\3RDPARTY.DAT", own, r + "/doors/Lord/", {"3RDPARTY.DAT"}, false},
        {lower + "\\doors\\lord\\LOGNOW.TXT", own, r + "/doors/Lord/", {"LOGNOW.TXT"}, false},
        {d + "\\DOORS\\LORD\\IGMS\\OTHER\\X", own, r + "/doors/Lord/igms/", {"OTHER", "X"}, false},
        {d + "\\DOORSX\\F", own, r + "/", {"DOORSX", "F"}, false},
        {"\\DOORS\\LORD", own, "/", {"DOORS", "LORD"}, false},  // a host path is another drive
        {"DOORS\\LORD", own, "", {"DOORS", "LORD"}, false},     // and so is a relative one
    };
    for (const Case& c : cases) {
      std::string start = "?";
      std::vector<std::string> parts;
      bool own_whole = !c.own_whole;
      EXPECT_EQ(SplitDosName(c.name, m, c.own, &start, &parts, &own_whole), 0) << c.name;
      EXPECT_EQ(start, c.start) << c.name;
      EXPECT_EQ(parts, c.parts) << c.name;
      EXPECT_EQ(own_whole, c.own_whole) << c.name;
    }
    std::string start;
    std::vector<std::string> parts;
    EXPECT_EQ(SplitDosName("Q:\\X", m, own, &start, &parts), platform::kErrNoDrive);
  }
  // Without a drive the folders keep their host names, and a name outside
  // them starts from the host's root.
  auto plain = OwnFolders(r + "/doors/Lord/igms/orvelt/orvecfg", ParseDriveMap(""));
  struct Case {
    std::string name;
    std::string host;
  } cases[] = {
      {"\\t\\doors\\Lord\\igms\\orvelt\\ORVELT.CFG", r + "/doors/Lord/igms/orvelt/ORVELT.CFG"},
      {"\\T\\DOORS\\lord\\igms\\orvelt\\ORVELT.CFG", r + "/doors/Lord/igms/orvelt/ORVELT.CFG"},
      {"\\etc\\hostname", "/etc/hostname"},
      {"\\", "/"},
      {"REL.TXT", "REL.TXT"},
  };
  for (const Case& c : cases) {
    std::string start;
    std::vector<std::string> parts;
    EXPECT_EQ(SplitDosName(c.name, ParseDriveMap(""), plain, &start, &parts), 0) << c.name;
    EXPECT_EQ(JoinHost(start, parts), c.host) << c.name;
  }
}

// What a name finds through the file calls, whose walk matches each part
// that is not there as written without regard to case: the name as written
// wins, else the first match in byte order; a new file is made under its
// own name in the folders found; and the program's own folders win over a
// sibling tree that differs from them only in case.
TEST(CaseFreeNames, EachNameFindsTheFileTheWalkChooses) {
  orvtest::GameTree tree;
  tree.Write("DOORS/LORD/3rdparty.dat", "third");
  tree.Write("DOORS/LORD/lognow.txt", "lower");
  tree.Write("DOORS/LORD/LOGNOW.TXT", "UPPER");
  tree.Write("DOORS/LORD/Mixed.Txt", "Mixed");
  tree.Write("DOORS/LORD/mixed.txt", "mixed");
  tree.Write("doors/Lord/igms/orvelt/ORVELT.CFG", "own");
  tree.Write("doors/Lord/3rdparty.dat", "own third");
  tree.Write("DOORS/LORD/IGMS/ORVELT/ORVELT.CFG", "sibling");
  setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
  platform::Files& files = platform::HostFiles();
  auto read = [&files](const std::string& name) {
    files.NewJob();
    platform::FileId id = platform::kNoFile;
    if (files.OpenRead(name, &id) != 0) return std::string("(none)");
    char buf[64];
    std::size_t got = 0;
    EXPECT_EQ(files.Read(id, buf, sizeof buf, &got), 0);
    files.Close(id);
    return std::string(buf, got);
  };
  struct Case {
    std::string name, bytes;
  } cases[] = {
      {"C:\\DOORS\\LORD\\3RDPARTY.DAT", "third"},
      {"c:\\doors\\lord\\3rdParty.Dat", "own third"},  // each part as written wins
      {"C:DOORS\\LORD\\3RDPARTY.DAT", "third"},
      {"C:\\DOORS\\LORD\\LOGNOW.TXT", "UPPER"},  // as written wins
      {"C:\\DOORS\\LORD\\lognow.txt", "lower"},
      {"C:\\DOORS\\LORD\\LogNow.Txt", "UPPER"},  // first in byte order
      {"C:\\DOORS\\LORD\\MIXED.TXT", "Mixed"},
      {"C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG", "sibling"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.name), c.bytes) << c.name;

  files.NewJob();
  platform::FileId id = platform::kNoFile;
  platform::Replacement rep;
  ASSERT_EQ(files.CreateReplacement("C:\\DOORS\\lord\\New.File", &id, &rep), 0);
  ASSERT_EQ(files.Write(id, "new", 3), 0);
  ASSERT_EQ(files.Close(id), 0);
  ASSERT_EQ(files.CommitReplacement(rep), 0);
  EXPECT_EQ(tree.Read("DOORS/LORD/New.File"), "new");

  const std::vector<OwnFolder> kept = platform::own_folders;
  platform::own_folders = OwnFolders(tree.root() + "/doors/Lord/igms/orvelt/orvecfg",
                                     ParseDriveMap("C=" + tree.root()));
  Case own_cases[] = {
      {"C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG", "own"},
      {"c:\\doors\\lord\\igms\\orvelt\\orvelt.cfg", "own"},
      {"C:\\DOORS\\LORD\\3RDPARTY.DAT", "own third"},
      {"C:\\DOORS\\LORD\\LOGNOW.TXT", "(none)"},  // the own tree has none
      {"C:\\DOORS\\LORD\\MIXED.TXT", "(none)"},
  };
  for (const Case& c : own_cases) EXPECT_EQ(read(c.name), c.bytes) << c.name;
  platform::own_folders = kept;
  files.NewJob();
  unsetenv("DOS_DRIVES");
}

}  // namespace

// A folder's listing keeps only the entries that match the names looked for
// (beside those expected): a job that looks for another name there lists
// the folder again, and finds it in whatever case it is written.
TEST(CaseFreeNames, AFolderIsListedAgainForANameNotYetWanted) {
  orvtest::GameTree tree;
  tree.Write("a.txt", "a");
  tree.Write("b.txt", "b");
  setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
  platform::Files& files = platform::HostFiles();
  files.NewJob();
  for (const char* name : {"A.TXT", "B.TXT", "a.TXT"}) {
    SCOPED_TRACE(name);
    platform::FileId id = platform::kNoFile;
    ASSERT_EQ(files.OpenRead(std::string("C:\\") + name, &id), 0);
    char byte = 0;
    std::size_t got = 0;
    EXPECT_EQ(files.Read(id, &byte, 1, &got), 0);
    EXPECT_EQ(std::string(&byte, got), std::string(1, name[0] | 0x20));
    files.Close(id);
  }
  files.NewJob();
  unsetenv("DOS_DRIVES");
}
