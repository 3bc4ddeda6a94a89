// Paths on a real host, through the real program: a path too long to name
// any file, a lower-case tree beside an upper-case one, and what goes to
// standard error: the mistakes of DOS_DRIVES, a failed look-up's host path.
// Standard output and standard error are kept apart, and every file of the
// tree is compared as bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/game_tree.h"

namespace orvtest {
namespace {

namespace fs = std::filesystem;

// Runs the program at the host path `program` with these words after it.
Ran RunBinary(const std::string& program, const std::vector<std::string>& args,
              const std::string& input, const char* drives, const std::string& cwd) {
  std::vector<std::string> command{program};
  command.insert(command.end(), args.begin(), args.end());
  return RunCommand(command, input, drives, cwd);
}

// Every file of the tree with its bytes, and every folder ("/" behind it).
std::map<std::string, std::string> Everything(const GameTree& tree) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(tree.root())) {
    std::string rel = fs::relative(e.path(), tree.root()).string();
    if (e.is_directory()) {
      all[rel + "/"] = "";
    } else {
      all[rel] = tree.Read(rel);
    }
  }
  return all;
}

// A copy of the program at `rel` in the tree; its host path.
std::string CopyProgram(const GameTree& tree, const std::string& rel) {
  tree.MakeFolder(fs::path(rel).parent_path().string());
  fs::copy_file(tree.Host(std::string(kOrvelt) + std::string(kProgram)), tree.Host(rel));
  return tree.Host(rel);
}

std::string Upper(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return s;
}

std::string DosOf(const std::string& rel) {
  std::string dos = "C:\\" + Upper(rel);
  for (char& c : dos) c = c == '/' ? '\\' : c;
  return dos;
}

// The program in an orvelt folder whose path is too long to name its files.
// Cut at 255 characters, the program's path would name the folder itself
// (250) or the one above it (262). Ancestors hold an ORVELT.DAT, an
// ORVELT.CFG and a 3RDPARTY.DAT each, and the orvelt folder an ORVELT.DAT:
// nothing anywhere in the tree changes.
TEST(LongPaths, NothingIsTouched) {
  for (std::size_t folder_len : {250u, 262u}) {
    GameTree tree;
    // "C:\" + DOORS/LORD/IGMS/ + middle + "/" + a last folder of 30.
    const std::string last = "orvelt" + std::string(24, 'o');
    std::size_t middle_len = folder_len - 3 - 16 - 1 - last.size();
    std::string middle;  // folders of up to 49 characters
    for (std::size_t left = middle_len; left > 0; left = middle_len - middle.size()) {
      std::size_t part = left <= 49 ? left : left == 50 ? 48 : 49;
      middle += std::string(part, 'p');
      if (part < left) middle += '/';
    }
    const std::string orvelt = "DOORS/LORD/IGMS/" + middle + "/" + last + "/";
    ASSERT_EQ(DosOf(orvelt).size(), folder_len + 1);
    const std::string program = CopyProgram(tree, orvelt + "orvecfg");
    for (fs::path p = orvelt; p.has_parent_path(); p = p.parent_path()) {
      std::string folder = p.parent_path().string();
      std::string rel = folder.empty() ? "" : folder + "/";
      tree.Write(rel + "ORVELT.DAT", "players of " + rel);
      tree.Write(rel + "ORVELT.CFG", "settings of " + rel);
      tree.Write(rel + "3RDPARTY.DAT", "modules of " + rel + "\r\n");
    }
    tree.Write(orvelt + "ORVELT.DAT", "our players");
    const auto before = Everything(tree);
    const std::string drives = "C=" + tree.root();

    // The title may show the cut folder (and is itself cut at 255).
    std::string cut = (DosOf(orvelt) + "ORVECFG").substr(0, 255);
    cut.erase(cut.rfind('\\') + 1);
    const std::string title =
        ("Brackenmor's Orvelt 1.0 set-up      orvelt folder: " + cut).substr(0, 255) + "\r\n";

    Ran defaults = RunBinary(program, {"DEFAULTS"}, "", drives.c_str(), tree.root());
    EXPECT_EQ(defaults.code, 1) << folder_len;
    EXPECT_EQ(defaults.out, "") << folder_len;
    Ran reset = RunBinary(program, {}, "R\nYES\nQ\n", drives.c_str(), tree.root());
    EXPECT_EQ(reset.code, 0) << folder_len;
    EXPECT_NE(reset.out.find(title), std::string::npos) << reset.out;
    EXPECT_NE(reset.out.find("YES [NO]: There was no ORVELT.DAT to delete.\r\n"), std::string::npos)
        << reset.out;
    Ran install =
        RunBinary(program, {"INSTALL", "C:\\DOORS\\LORD"}, "", drives.c_str(), tree.root());
    EXPECT_EQ(install.code, 1) << folder_len;
    EXPECT_EQ(install.out, "") << folder_len;
    for (const Ran& r : {defaults, reset, install}) EXPECT_EQ(r.err, "");
    EXPECT_EQ(Everything(tree), before) << folder_len;
  }
}

// A LORD folder typed so long that, cut at 255, it would name LORD's real
// 3RDPARTY.DAT (backslashes in a row count as one): it names no file.
TEST(LongPaths, TypedLordFolder) {
  GameTree tree;
  tree.Write(kList, "C:\\OTHER\\OTHER.EXE\r\nOther\r\n");
  tree.Write(kNews, "news\r\n");
  std::string typed = tree.DosLord();
  typed += std::string(255 - typed.size() - 12, '\\') + "3RDPARTY.DAT";
  ASSERT_EQ(typed.size(), 255u);
  typed += "\\ELSEWHERE";
  tree.Write(kCfg, "");  // made valid by the run
  RunResult first = tree.Run({"DEFAULTS"});
  ASSERT_EQ(first.code, 0);
  const auto before = Everything(tree);
  RunResult r = tree.Run({"INSTALL", typed});
  EXPECT_EQ(r.code, 1);
  std::string path = typed.substr(0, 255);
  EXPECT_EQ(r.out, ("Cannot read " + path + " - is " + path + " your LORD folder?").substr(0, 255) +
                       "\r\n");
  EXPECT_EQ(Everything(tree), before);
}

// The program in doors/lord/igms/orvelt/ beside an upper-case
// DOORS/LORD/IGMS/ORVELT/ that holds a copy of it: its settings and its entry
// go to its own tree, and the sibling is left as it was.
TEST(OwnFolders, LowerCaseTreeBesideAnUpperCaseOne) {
  GameTree tree;  // holds the upper-case sibling
  const std::string other = "C:\\DOORS\\LORD\\IGMS\\OTHER\\OTHER.EXE\r\nOther\r\n";
  tree.Write("DOORS/LORD/3RDPARTY.DAT", other);
  tree.Write("doors/lord/3rdparty.dat", other);
  tree.Write("doors/lord/lognow.txt", "news\r\n");
  const std::string program = CopyProgram(tree, "doors/lord/igms/orvelt/orvecfg");
  const auto sibling_before = Everything(tree);
  const std::string drives = "C=" + tree.root();

  Ran defaults = RunBinary(program, {"DEFAULTS"}, "", drives.c_str(), tree.root());
  EXPECT_EQ(defaults.code, 0);
  EXPECT_EQ(defaults.out, "Wrote C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG\r\n");
  Ran install = RunBinary(program, {"INSTALL"}, "", drives.c_str(), tree.root());
  EXPECT_EQ(install.code, 0);
  const std::string entry = "C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.EXE * C:\\DOORS\\LORD\\";
  EXPECT_EQ(install.out, Crlf("Added to C:\\DOORS\\LORD\\3RDPARTY.DAT:\n  " + entry +
                              "\n  `%Brackenmor's `0Orvelt\n"));
  EXPECT_TRUE(tree.Exists("doors/lord/igms/orvelt/ORVELT.CFG"));
  EXPECT_EQ(tree.Read("doors/lord/3rdparty.dat"),
            other + entry + "\r\n`%Brackenmor's `0Orvelt\r\n");
  EXPECT_NE(tree.Read("doors/lord/lognow.txt"), "news\r\n");
  auto after = Everything(tree);
  for (const auto& [rel, bytes] : sibling_before) {
    if (rel.rfind("DOORS", 0) == 0) {
      EXPECT_EQ(after[rel], bytes) << rel;
    }
  }
  for (const auto& [rel, bytes] : after) {
    if (rel.rfind("DOORS", 0) == 0) {
      EXPECT_TRUE(sibling_before.count(rel)) << rel << " is new";
    }
  }
}

// Each mistake in DOS_DRIVES is one line on standard error, said once at
// start-up; the console's bytes are those of the same map without it.
TEST(DosDrives, MistakesGoToStandardError) {
  GameTree tree;
  tree.MakeFolder("ELSEWHERE");
  const std::string r = tree.root();
  const std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
  const std::string folder = tree.Host("DOORS/LORD/IGMS/ORVELT");
  const std::string below_none = "orvecfg: DOS_DRIVES: no drive holds the orvelt folder \"" +
                                 folder + "\", so its names stay host paths\n";
  // Menu I then says once that LORD will not find the folders.
  std::string host_orvelt = folder + "/";
  for (char& c : host_orvelt) c = c == '/' ? '\\' : c;
  const std::string host_lord = host_orvelt.substr(0, host_orvelt.size() - 12);
  const std::string hint =
      ", so LORD will not find what its entry names; map the drive, for example "
      "DOS_DRIVES=C=/srv/bbs (with sudo, keep it by --preserve-env=DOS_DRIVES)\n";
  const std::string no_map = "orvecfg: DOS_DRIVES maps no drive" + hint;
  const std::string not_held = "orvecfg: no drive of DOS_DRIVES holds the orvelt folder " +
                               host_orvelt + " nor the LORD folder " + host_lord + hint;
  struct Case {
    std::string drives;
    std::string same_as;  // DOS_DRIVES that gives the same console ("" unset)
    std::string err;
    std::string install_err;  // what menu I adds
  } cases[] = {
      {"C=" + r + " ", "",
       "orvecfg: DOS_DRIVES: cannot read \"C=" + r + " \", ignored\n" + below_none, no_map},
      {"bad;;C=" + r + ";", "C=" + r, "orvecfg: DOS_DRIVES: cannot read \"bad\", ignored\n", ""},
      {"C=" + r + ";D=" + r + "/NONE", "C=" + r,
       "orvecfg: DOS_DRIVES: the folder of \"D=" + r + "/NONE\" does not exist\n", ""},
      {"c=" + r + "/ELSEWHERE;C=" + r, "C=" + r,
       "orvecfg: DOS_DRIVES: \"C=" + r + "\" gives drive C: again; the last one counts\n", ""},
      {"D=" + r + "/ELSEWHERE", "", below_none, not_held},
      {"C=" + r, "C=" + r, "", ""},
  };
  for (const Case& c : cases) {
    Ran clean =
        RunBinary(program, {"DEFAULTS"}, "", c.same_as.empty() ? nullptr : c.same_as.c_str(), r);
    Ran told = RunBinary(program, {"DEFAULTS"}, "", c.drives.c_str(), r);
    EXPECT_EQ(clean.err, "") << c.drives;
    EXPECT_EQ(told.err, c.err) << c.drives;
    EXPECT_EQ(told.out, clean.out) << c.drives;
    EXPECT_EQ(told.code, clean.code) << c.drives;
    // The menu, which names files again and again, tells them once too.
    Ran menu = RunBinary(program, {}, "V\nI\n\nQ\n", c.drives.c_str(), r);
    EXPECT_EQ(menu.err, c.err + c.install_err) << c.drives;
  }
}

// A look-up that fails for a real error says so on standard error, naming
// the host path it took: from the drive's root or from one of the program's
// own folders, and past a link to "./GAME".
TEST(LookUps, AFailureNamesTheHostPath) {
  GameTree tree;
  const std::string r = tree.root();
  const std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
  const std::string drives = "C=" + r;
  const std::string loop = ": " + std::string(std::strerror(ELOOP)) + "\n";
  struct Case {
    std::string link;  // a link of the tree
    std::string to;    // what it holds
    std::vector<std::string> args;
    std::string input;
    std::string err;
  } cases[] = {
      {"LOOP",
       "LOOP",
       {"INSTALL", "C:\\LOOP\\LORD"},
       "",
       "orvecfg: " + r + "/LOOP/LORD/3RDPARTY.DAT" + loop},
      {kList, "3RDPARTY.DAT", {"INSTALL"}, "", "orvecfg: " + tree.Host(kList) + loop},
      {kDat,
       "./GAME",
       {},
       "R\nYES\nQ\n",
       "orvecfg: " + tree.Host(std::string(kOrvelt) + "GAME") + ": " + std::strerror(EACCES) +
           "\n"},
  };
  tree.MakeFolder(std::string(kOrvelt) + "GAME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    ASSERT_EQ(symlink(c.to.c_str(), tree.Host(c.link).c_str()), 0);
    Ran ran = RunBinary(program, c.args, c.input, drives.c_str(), r);
    EXPECT_EQ(ran.err, c.err);
    fs::remove(tree.Host(c.link));
  }
}

// Without /proc (as in a chroot) the program finds itself by the path it was
// started by: a full path, one relative to the current folder, or a bare
// name looked up in PATH. Run in a mount namespace where /proc is empty.
TEST(OwnFolders, FoundWithoutProc) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a program built with the sanitizers needs /proc for their own runtime";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "a program built with the sanitizers needs /proc for their own runtime";
#endif
#endif
  GameTree tree;
  const std::string drives = "C=" + tree.root();
  const std::string orvelt = tree.Host("DOORS/LORD/IGMS/ORVELT");
  const std::string hide_proc = "mount -t tmpfs none /proc && exec \"$0\" \"$@\"";
  Ran probe = RunCommand(
      {"unshare", "-m", "sh", "-c", "mount -t tmpfs none /proc && test ! -e /proc/self/exe"}, "",
      nullptr, tree.root());
  if (probe.code != 0) GTEST_SKIP() << "no mount namespace here: " << probe.err;
  const std::string commands = "/usr/sbin:/usr/bin:/sbin:/bin";
  // A bare name is found in PATH and works in the current folder.
  struct Case {
    std::string started_as;
    std::string cwd;
    std::string path_env;
  } cases[] = {
      {orvelt + "/orvecfg", tree.root(), commands},
      {"./orvecfg", orvelt, commands},
      {"../ORVELT/orvecfg", orvelt, commands},
      {"orvecfg", orvelt, orvelt + ":" + commands},
  };
  for (const Case& c : cases) {
    Ran r = RunCommand({"unshare", "-m", "sh", "-c", hide_proc, c.started_as, "DEFAULTS"}, "",
                       drives.c_str(), c.cwd, c.path_env.c_str());
    EXPECT_EQ(r.code, 0) << c.started_as << r.err;
    EXPECT_EQ(r.out, "Wrote C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG\r\n") << c.started_as;
    EXPECT_EQ(r.err, "") << c.started_as;
    EXPECT_EQ(tree.List(kOrvelt), WithProgram({"ORVELT.CFG"})) << c.started_as;
    EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS"})) << c.started_as;
    fs::remove(tree.Host(kCfg));
  }
}

}  // namespace
}  // namespace orvtest
