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
#include "tests/test_data.h"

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
// own folders, and past a link to "./GAME". A folder where a file is looked
// for is no such error.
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
      // A link to the host's root leads to a folder: no file, and no error.
      {kList, "/", {"INSTALL"}, "", ""},
      {kDat,
       "./GAME",
       {},
       "R\nYES\nQ\n",
       "orvecfg: " + tree.Host(std::string(kOrvelt) + "GAME") + ": " + std::strerror(EACCES) +
           "\n"},
  };
  tree.MakeFolder(std::string(kOrvelt) + "GAME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + " -> " + c.to);
    ASSERT_EQ(symlink(c.to.c_str(), tree.Host(c.link).c_str()), 0);
    Ran ran = RunBinary(program, c.args, c.input, drives.c_str(), r);
    EXPECT_EQ(ran.err, c.err);
    fs::remove(tree.Host(c.link));
  }
}

// `s` with every mark in it replaced by the mark's text.
std::string Filled(std::string s, const std::vector<std::pair<std::string, std::string>>& marks) {
  for (const auto& [mark, with] : marks) {
    for (std::size_t at; (at = s.find(mark)) != std::string::npos;)
      s.replace(at, mark.size(), with);
  }
  return s;
}

const std::string kOtherModule = "C:\\OTHER\\OTHER.EXE\r\n`2Other\r\n";
const std::string kModuleName = "`%Brackenmor's `0Orvelt";

// The entry of the orvelt folder `orvelt` for the LORD folder `lord`, and
// what INSTALL and UNINSTALL say of the list in `lord`.
std::string EntryOf(const std::string& orvelt, const std::string& lord) {
  return orvelt + "ORVELT.EXE * " + lord;
}
std::string AddedTo(const std::string& orvelt, const std::string& lord) {
  return Crlf("Added to " + lord + "3RDPARTY.DAT:\n  " + EntryOf(orvelt, lord) + "\n  " +
              kModuleName + "\n");
}
std::string RemovedFrom(const std::string& lord) {
  return "Removed from " + lord + "3RDPARTY.DAT.  Its files and ORVELT.DAT are still here.\r\n";
}

// However the LORD folder is given, at the command line or at menu I's
// prompt, the entry, every message and the file calls name it by its DOS
// name, as the orvelt folder is named; UNINSTALL finds the list by any form.
// Only an absolute DOS name with a drive letter and backslashes is kept as
// typed.
TEST(LordFolder, EveryFormGivesTheDosName) {
  struct Case {
    const char* what;
    std::string typed;         // "\n": no word, the default folder
    std::string cwd;           // relative to the tree's root
    std::string drives_below;  // DOS_DRIVES beyond C=<root>
    std::string orvelt;        // the orvelt folder's DOS name
    std::string lord;          // what the entry names
  } cases[] = {
      {"the default", "\n", "", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\", "C:\\DOORS\\LORD\\"},
      {"a host path", "<root>/DOORS/LORD", "", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\",
       "C:\\DOORS\\LORD\\"},
      {"a host path and a slash", "<root>//DOORS/./LORD/", "", "",
       "C:\\DOORS\\LORD\\IGMS\\ORVELT\\", "C:\\DOORS\\LORD\\"},
      {"slashes", "C:/DOORS/LORD/", "", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\", "C:\\DOORS\\LORD\\"},
      {"slashes in lower case", "c:/doors/lord", "", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\",
       "C:\\DOORS\\LORD\\"},
      {"no backslash after the drive", "C:DOORS\\LORD", "", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\",
       "C:\\DOORS\\LORD\\"},
      {"a DOS name in lower case", "c:\\doors\\lord", "", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\",
       "c:\\doors\\lord\\"},
      {"relative", "DOORS/LORD", "", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\", "C:\\DOORS\\LORD\\"},
      {"..", "../..", "DOORS/LORD/IGMS/ORVELT", "", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\",
       "C:\\DOORS\\LORD\\"},
      {".. with backslashes", "..\\..\\DOORS\\LORD", "ELSE/WHERE", "",
       "C:\\DOORS\\LORD\\IGMS\\ORVELT\\", "C:\\DOORS\\LORD\\"},
      {"the longest mapped folder", "<root>/DOORS/LORD", "", ";D=<root>/DOORS",
       "D:\\LORD\\IGMS\\ORVELT\\", "D:\\LORD\\"},
      {"a drive's own folder", "C:/DOORS/LORD", "", ";L=<root>/DOORS/LORD", "L:\\IGMS\\ORVELT\\",
       "L:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    tree.MakeFolder("ELSE/WHERE");
    tree.Write(kCfg, DefaultCfg());
    tree.Write(kList, kOtherModule);
    const std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
    const std::string drives =
        "C=" + tree.root() + Filled(c.drives_below, {{"<root>", tree.root()}});
    const std::string typed = Filled(c.typed, {{"<root>", tree.root()}});
    const std::string cwd = tree.Host(c.cwd);
    std::vector<std::string> word;
    if (typed != "\n") word.push_back(typed);
    const std::string pair = EntryOf(c.orvelt, c.lord) + "\r\n" + kModuleName + "\r\n";

    std::vector<std::string> install{"INSTALL"};
    install.insert(install.end(), word.begin(), word.end());
    Ran r = RunBinary(program, install, "", drives.c_str(), cwd);
    EXPECT_EQ(r.out, AddedTo(c.orvelt, c.lord));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(tree.Read(kList), kOtherModule + pair);

    std::vector<std::string> uninstall{"UNINSTALL"};
    uninstall.insert(uninstall.end(), word.begin(), word.end());
    r = RunBinary(program, uninstall, "", drives.c_str(), cwd);
    EXPECT_EQ(r.out, RemovedFrom(c.lord));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(tree.Read(kList), kOtherModule);

    const std::string answer = typed == "\n" ? "" : typed;
    r = RunBinary(program, {}, "I\n" + answer + "\nQ\n", drives.c_str(), cwd);
    std::string default_lord = c.orvelt.substr(0, c.orvelt.size() - 1);
    default_lord.erase(default_lord.rfind('\\'));
    default_lord.erase(default_lord.rfind('\\') + 1);
    const std::string asked = "Your LORD folder [" + default_lord + "]: ";
    EXPECT_NE(r.out.find(asked + AddedTo(c.orvelt, c.lord) + "\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(tree.Read(kList), kOtherModule + pair);
    std::vector<std::string> lord_files{"3RDPARTY.DAT", "IGMS"};
    EXPECT_EQ(tree.List(kLord), lord_files);
  }
}

// A host folder as the program names it when no drive holds it.
std::string Backslashed(std::string path) {
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

const std::string kMapHint =
    ", so LORD will not find what its entry names; map the drive, for example "
    "DOS_DRIVES=C=/srv/bbs (with sudo, keep it by --preserve-env=DOS_DRIVES)\n";

// A folder that no drive holds is a host path in the entry: INSTALL and menu
// I say so once on standard error and install all the same; UNINSTALL says
// nothing of it.
TEST(LordFolder, NoDriveIsToldOnce) {
  // In the texts, <root> is the tree's root and <host> the same with
  // backslashes.
  struct Case {
    const char* what;
    const char* drives;   // null: unset
    std::string program;  // the orvelt folder, in the tree
    std::string typed;    // the LORD folder
    std::string orvelt;   // the names in the entry
    std::string lord;
    std::string warned;  // the warning of each install
    bool told;           // the start-up line comes first
  } cases[] = {
      {"DOS_DRIVES unset", nullptr, std::string(kOrvelt), "<root>/DOORS/LORD",
       "<host>\\DOORS\\LORD\\IGMS\\ORVELT\\", "<host>\\DOORS\\LORD\\",
       "orvecfg: DOS_DRIVES maps no drive" + kMapHint, false},
      {"a drive that holds neither", "D=<root>/ELSE", std::string(kOrvelt), "<root>/DOORS/LORD",
       "<host>\\DOORS\\LORD\\IGMS\\ORVELT\\", "<host>\\DOORS\\LORD\\",
       "orvecfg: no drive of DOS_DRIVES holds the orvelt folder "
       "<host>\\DOORS\\LORD\\IGMS\\ORVELT\\ "
       "nor the LORD folder <host>\\DOORS\\LORD\\" +
           kMapHint,
       true},
      {"a drive that holds the orvelt folder alone", "C=<root>/DOORS/LORD/IGMS",
       std::string(kOrvelt), "<root>/DOORS/LORD", "C:\\ORVELT\\", "<host>\\DOORS\\LORD\\",
       "orvecfg: no drive of DOS_DRIVES holds the LORD folder <host>\\DOORS\\LORD\\" + kMapHint,
       false},
      {"a drive that holds the LORD folder alone", "C=<root>/DOORS", "ELSE/ORVELT/", "C:\\LORD",
       "<host>\\ELSE\\ORVELT\\", "C:\\LORD\\",
       "orvecfg: no drive of DOS_DRIVES holds the orvelt folder <host>\\ELSE\\ORVELT\\" + kMapHint,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    auto fill = [&tree](const std::string& text) {
      return Filled(text, {{"<host>", Backslashed(tree.root())}, {"<root>", tree.root()}});
    };
    std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
    if (c.program != kOrvelt) program = CopyProgram(tree, c.program + "orvecfg");
    const std::string told = c.told ? "orvecfg: DOS_DRIVES: no drive holds the orvelt folder \"" +
                                          program.substr(0, program.rfind('/')) +
                                          "\", so its names stay host paths\n"
                                    : "";
    const std::string drives = c.drives == nullptr ? "" : fill(c.drives);
    const char* map = c.drives == nullptr ? nullptr : drives.c_str();
    const std::string typed = fill(c.typed);
    const std::string orvelt = fill(c.orvelt);
    const std::string lord = fill(c.lord);
    const std::string warned = fill(c.warned);
    const std::string pair = EntryOf(orvelt, lord) + "\r\n" + kModuleName + "\r\n";
    tree.Write(kCfg, DefaultCfg());
    tree.Write("ELSE/ORVELT/ORVELT.CFG", DefaultCfg());
    tree.Write(kList, kOtherModule);

    Ran r = RunBinary(program, {"INSTALL", typed}, "", map, tree.root());
    EXPECT_EQ(r.out, AddedTo(orvelt, lord));
    EXPECT_EQ(r.err, told + warned);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(tree.Read(kList), kOtherModule + pair);

    r = RunBinary(program, {"UNINSTALL", typed}, "", map, tree.root());
    EXPECT_EQ(r.out, RemovedFrom(lord));
    EXPECT_EQ(r.err, told);
    EXPECT_EQ(tree.Read(kList), kOtherModule);

    r = RunBinary(program, {}, "I\n" + typed + "\nI\n" + typed + "\nQ\n", map, tree.root());
    EXPECT_NE(r.out.find("]: " + AddedTo(orvelt, lord)), std::string::npos) << r.out;
    EXPECT_EQ(r.err, told + warned + warned) << "once for each install";
    EXPECT_EQ(tree.Read(kList), kOtherModule + pair);
  }
}

// A DOS name of the orvelt folder or of the LORD folder that holds a blank
// or a character no DOS name holds would give LORD an entry it cannot run:
// INSTALL and menu I refuse it with one line, say why on standard error and
// change nothing, not even the missing ORVELT.CFG. A blank above the drive's
// root is not in the name, and is no matter.
TEST(LordFolder, NamesLordCannotRunAreRefused) {
  const std::string why =
      "; DOS names hold no blank, no control character and none of \" * + , / : ; < = > ? [ ] |, "
      "and LORD ends a name at a blank\n";
  struct Case {
    const char* what;
    std::string lord_tree;  // the tree's LORD folder, where the program is below
    std::string drives;     // "<root>" is the tree's root
    std::string typed;      // the LORD folder typed ("": the default)
    std::string refused;    // the name refused ("": none)
    std::string holds;
  } cases[] = {
      {"a blank in the orvelt folder", "MY DOORS/LORD/", "C=<root>", "",
       "C:\\MY DOORS\\LORD\\IGMS\\ORVELT\\", "a blank"},
      {"a blank in the LORD folder", "DOORS/LORD/", "C=<root>", "C:\\DOORS\\MY LORD",
       "C:\\DOORS\\MY LORD\\", "a blank"},
      {"a plus sign", "DOORS/LORD/", "C=<root>", "C:/DOORS/LORD+", "C:\\DOORS\\LORD+\\", "\"+\""},
      {"a semicolon", "DOORS/LORD/", "C=<root>", "<root>/DOORS/A;B", "C:\\DOORS\\A;B\\", "\";\""},
      {"a colon", "DOORS/LORD/", "C=<root>", "C:\\DOORS\\A:B", "C:\\DOORS\\A:B\\", "\":\""},
      {"a question mark", "DOORS/LORD/", "C=<root>", "C:\\DOORS\\?", "C:\\DOORS\\?\\", "\"?\""},
      {"a tab", "DOORS/LORD/", "C=<root>", "C:\\DOORS\\A\tB", "C:\\DOORS\\A\tB\\",
       "the control character 0x09"},
      {"a blank above the drive", "MY DOORS/LORD/", "C=<root>/MY DOORS", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    auto fill = [&tree](const std::string& text) {
      return Filled(text, {{"<root>", tree.root()}});
    };
    std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
    if (c.lord_tree != kLord) {
      program = CopyProgram(tree, c.lord_tree + "IGMS/ORVELT/orvecfg");
      fs::remove_all(tree.Host("DOORS"));
    }
    tree.Write(c.lord_tree + "3RDPARTY.DAT", kOtherModule);
    const auto before = Everything(tree);
    const std::string drives = fill(c.drives);
    const std::string typed = fill(c.typed);
    std::vector<std::string> install{"INSTALL"};
    if (!typed.empty()) install.push_back(typed);
    Ran r = RunBinary(program, install, "", drives.c_str(), tree.root());
    Ran menu = RunBinary(program, {}, "I\n" + typed + "\nQ\n", drives.c_str(), tree.root());
    if (c.refused.empty()) {
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.out.substr(0, 19), "Added to C:\\LORD\\3R");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(menu.err, "");
      continue;
    }
    const std::string line = c.refused + " holds a character that LORD cannot use.\r\n";
    const std::string err = "orvecfg: \"" + c.refused + "\" holds " + c.holds + why;
    EXPECT_EQ(r.out, line);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.code, 1);
    // The orvelt folder's name is refused before the LORD folder is asked
    // for; the LORD folder's, once it is typed.
    bool orvelt = c.typed.empty();
    const std::string before_line =
        orvelt ? "Choice [Q]: " : "Your LORD folder [C:\\DOORS\\LORD\\]: ";
    EXPECT_NE(menu.out.find(before_line + line), std::string::npos) << menu.out;
    if (orvelt) {
      EXPECT_EQ(menu.out.find("Your LORD folder"), std::string::npos) << menu.out;
    }
    EXPECT_EQ(menu.err, err);
    EXPECT_EQ(menu.code, 0);
    EXPECT_EQ(Everything(tree), before);
  }
}

// The orvelt folder is the one the operator means. The program is installed
// in the tree's usr/bin (bin is a link to it); the orvelt folder holds a copy
// of it, a link to the installed one, or nothing. A copy or a link started
// by a path works in its own folder; a command found in PATH, or started by
// its path in a folder of PATH, works in the current folder. Nothing ever
// appears beside the installed program, not even after a failed INSTALL.
TEST(OwnFolders, TheFolderTheOperatorMeans) {
  enum Holds { kCopy, kLink, kNothing };
  // <orvelt> is the orvelt folder, <bin> the installed program's folder.
  struct Case {
    const char* what;
    Holds holds;
    std::string started_as;
    std::string cwd;       // relative to the root
    std::string path_env;  // before the system's own folders
    std::string folder;    // where ORVELT.CFG goes, relative to the root
  } cases[] = {
      {"a copy, by its path", kCopy, "<orvelt>/orvecfg", "", "", std::string(kOrvelt)},
      {"a copy, in its folder", kCopy, "./orvecfg", std::string(kOrvelt), "<bin>",
       std::string(kOrvelt)},
      {"a link, in its folder", kLink, "./orvecfg", std::string(kOrvelt), "", std::string(kOrvelt)},
      {"a link, by its path", kLink, "<orvelt>/orvecfg", "ELSE/", "<bin>", std::string(kOrvelt)},
      {"a link, by a relative path", kLink, "../ORVELT/orvecfg", std::string(kOrvelt), "",
       std::string(kOrvelt)},
      {"found in PATH", kNothing, "orvecfg", std::string(kOrvelt), "<bin>", std::string(kOrvelt)},
      {"found in PATH, elsewhere", kLink, "orvecfg", "ELSE/", "<bin>", "ELSE/"},
      {"a copy found in PATH", kCopy, "orvecfg", "ELSE/", "<orvelt>", "ELSE/"},
      {"installed, by its path", kNothing, "<bin>/orvecfg", std::string(kOrvelt), "<bin>",
       std::string(kOrvelt)},
      {"installed, by a link to its folder", kNothing, "<root>/bin/orvecfg", std::string(kOrvelt),
       "<bin>", std::string(kOrvelt)},
  };
  const std::string commands = "/usr/sbin:/usr/bin:/sbin:/bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    const std::string orvelt = tree.Host("DOORS/LORD/IGMS/ORVELT");
    const std::string bin = tree.Host("usr/bin");
    const std::string installed = CopyProgram(tree, "usr/bin/orvecfg");
    fs::create_directory_symlink("usr/bin", tree.Host("bin"));
    tree.MakeFolder("ELSE");
    const std::string here = orvelt + "/orvecfg";
    if (c.holds != kCopy) fs::remove(here);
    if (c.holds == kLink) fs::create_symlink(installed, here);
    auto fill = [&](const std::string& text) {
      return Filled(text, {{"<orvelt>", orvelt}, {"<bin>", bin}, {"<root>", tree.root()}});
    };
    const std::string drives = "C=" + tree.root();
    const std::string path_env = c.path_env.empty() ? commands : fill(c.path_env) + ":" + commands;
    const std::string cfg = c.folder + "ORVELT.CFG";
    const std::string said = "Wrote " + DosOf(cfg) + "\r\n";
    Ran r = RunCommand({fill(c.started_as), "DEFAULTS"}, "", drives.c_str(), tree.Host(c.cwd),
                       path_env.c_str());
    EXPECT_EQ(r.out, said);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(tree.Exists(cfg));
    fs::remove(tree.Host(cfg));
    // No 3RDPARTY.DAT: the install fails once it has written the defaults.
    r = RunCommand({fill(c.started_as), "INSTALL"}, "", drives.c_str(), tree.Host(c.cwd),
                   path_env.c_str());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(tree.Read(cfg), DefaultCfg());
    EXPECT_EQ(tree.List("usr/bin"), (std::vector<std::string>{"orvecfg"}));
    EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "ELSE", "bin", "usr"}));
  }
}

// The program in the folder that the install puts it in works in the
// current folder by whichever path it is started, also where that folder is
// not in PATH (root's PATH may lack /usr/local/bin), and nothing appears
// beside it. Run in a mount namespace, with an empty folder mounted over the
// install's bin folder and the program copied into it.
TEST(OwnFolders, TheInstalledProgramWorksInTheCurrentFolder) {
  const std::string bin = ORVECFG_INSTALLED_BINDIR;
  const std::string path_env = "/usr/sbin:/usr/bin:/sbin:/bin";
  if (!fs::is_directory(bin)) GTEST_SKIP() << "no folder " << bin;
  for (const char* system : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    if (fs::equivalent(bin, system)) GTEST_SKIP() << bin << " is in PATH itself";
  }
  // An ordinary user may not make a mount namespace: unshare itself fails.
  Ran probe = RunCommand({"unshare", "-m", "true"}, "", nullptr, "/");
  if (probe.code != 0) GTEST_SKIP() << "no mount namespace here: " << probe.err;
  GameTree tree;
  tree.MakeFolder("ELSE");
  const std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
  const std::string script =
      "mount -t tmpfs none \"$1\" && cp \"$2\" \"$1/orvecfg\" || exit 99; cd \"$3\" && "
      "\"$1/orvecfg\" DEFAULTS && \"$1/orvecfg\" INSTALL; ls -A \"$1\" >&2";
  const std::string drives = "C=" + tree.root();
  Ran r = RunCommand({"unshare", "-m", "sh", "-c", script, "sh", bin, program, tree.Host("ELSE")},
                     "", drives.c_str(), tree.root(), path_env.c_str());
  if (r.code == 99) GTEST_SKIP() << "no mount namespace here: " << r.err;
  EXPECT_EQ(
      r.out,
      "Wrote C:\\ELSE\\ORVELT.CFG\r\nCannot read C:\\ELSE\\3RDPARTY.DAT - is C:\\ELSE\\ your LORD "
      "folder?\r\n");
  EXPECT_EQ(r.err, "orvecfg\n");
  EXPECT_EQ(tree.Read("ELSE/ORVELT.CFG"), DefaultCfg());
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
