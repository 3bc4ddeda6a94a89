// Install and uninstall end to end: the real program run in a game tree, with
// 3RDPARTY.DAT, LOGNOW.TXT and the console compared as bytes.
#include "lord/lord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lord/igm_list.h"
#include "tests/game_tree.h"
#include "tests/test_data.h"

namespace {

using orvtest::Crlf;
using orvtest::GameTree;
using orvtest::kDosList;
using orvtest::kList;
using orvtest::kLord;
using orvtest::kNews;
using orvtest::Numbered;
using orvtest::Op;
using orvtest::RunResult;
using orvtest::TestSystem;
using V = std::vector<std::string>;

const std::string kLordDos(orvtest::kDosLord);
// The LORD folder typed without its backslash, as it stands and in lower case.
const std::string kLordTyped = kLordDos.substr(0, kLordDos.size() - 1);
const std::string kLordLower = [] {
  std::string s = kLordTyped;
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return s;
}();
// The LORD folder by a name as long as the list's path allows.
const std::string kLongLord = kLordDos + std::string(243 - kLordDos.size(), '\\');
const std::string kName = "`%Brackenmor's `0Orvelt";
const std::string kAnnounced(orvtest::kNewsLines);
const std::string kOldNews = "`2Yesterday's news\r\n";
const std::string kOther = "C:\\DOORS\\LORD\\IGMS\\OTHER\\OTHER.EXE\r\n`2The Other Place\r\n";
const std::string kMore = "C:\\DOORS\\LORD\\IGMS\\MORE\\MORE.EXE * C:\\DOORS\\LORD\\\r\n`2More\r\n";
const std::string kOldEntry = "D:\\OLD\\ORVELT.EXE * C:\\LORD\\\r\nOld Orvelt\r\n";

// The first line of a pair: the program's path, a star between blanks, then the LORD folder
// exactly as the command was given it, plus a closing backslash if it had none. An empty folder
// leaves the line ending in a blank.
std::string Entry(const std::string& folder) {
  return std::string(orvtest::kDosOrvelt) + "ORVELT.EXE * " + folder;
}
std::string Pair(const std::string& folder) { return Entry(folder) + "\r\n" + kName + "\r\n"; }

// The success report of install. It repeats both lines as they went into the list, so a folder
// typed in lower case must show up in lower case here too.
std::string Added(const std::string& path, const std::string& folder) {
  return Crlf("Added to " + path + ":\n  " + Entry(folder) + "\n  " + kName + "\n");
}
std::string AlreadyIn(const std::string& path) {
  return "Brackenmor's Orvelt is already in " + path + ".\r\n";
}
std::string TooLong(const std::string& path) { return path + " is too long.\r\n"; }
std::string CannotWrite(const std::string& path) { return "Cannot write " + path + ".\r\n"; }
std::string Removed(const std::string& path) {
  return "Removed from " + path + ".  Its files and ORVELT.DAT are still here.\r\n";
}
// Goes with exit code 0: having nothing to remove counts as success, unlike a list that cannot be
// read or is too long.
std::string NotIn(const std::string& path) { return "The orvelt is not in " + path + ".\r\n"; }

// A valid ORVELT.CFG, so that INSTALL goes straight to LORD's files.
void WriteSettings(const GameTree& tree) { tree.Write(orvtest::kCfg, orvtest::DefaultCfg()); }

// One row of the install and uninstall tables.
struct ListCase {
  const char* what;
  // Empty means that no folder is given, and the expected texts then name the default folder,
  // kLordDos.
  V args;                           // words after the command word
  std::optional<std::string> list;  // 3RDPARTY.DAT before; none: missing
  std::string out;
  int code;
  std::optional<std::string> after;  // 3RDPARTY.DAT after; none: unchanged
};

// Runs the command word over the case's list (INSTALL with a valid
// ORVELT.CFG) and checks the console, the exit code, the list, LOGNOW.TXT
// (two news lines more exactly when install changed the list) and that the
// LORD folder holds no other file.
void RunListCase(const std::string& command, const ListCase& c) {
  GameTree tree;
  bool install = command == "INSTALL";
  if (install) WriteSettings(tree);
  if (c.list) tree.Write(kList, *c.list);
  tree.Write(kNews, kOldNews);
  V args{command};
  args.insert(args.end(), c.args.begin(), c.args.end());
  RunResult r = tree.Run(args);
  EXPECT_EQ(r.out, c.out) << c.what;
  EXPECT_EQ(r.code, c.code) << c.what;
  // Only a list longer than any the table takes whole is told of.
  EXPECT_EQ(r.err.empty(), !c.list || c.list->size() <= kIgmListMaxBytes) << c.what << r.err;
  if (c.list) {
    EXPECT_EQ(tree.Read(kList), c.after.value_or(*c.list)) << c.what;
  } else {
    EXPECT_FALSE(tree.Exists(kList)) << c.what;
  }
  std::string news = tree.Read(kNews);
  EXPECT_EQ(news, kOldNews + (install && c.after ? kAnnounced : "")) << c.what;
  // The announcement is two lines of 126 bytes in all.
  EXPECT_EQ(news.size(), kOldNews.size() + (install && c.after ? 126 : 0)) << c.what;
  V names = c.list ? V{"3RDPARTY.DAT", "IGMS", "LOGNOW.TXT"} : V{"IGMS", "LOGNOW.TXT"};
  EXPECT_EQ(tree.List(kLord), names) << c.what;
}

// Looks for the name anywhere in the string, so a full path, or a longer name built around the
// list's, matches too.
bool ListNamesList(const std::string& name) {
  return name.find("3RDPARTY.DAT") != std::string::npos;
}
bool NamesNews(const std::string& name) { return name.find("LOGNOW.TXT") != std::string::npos; }

// A fault in the file calls of 3RDPARTY.DAT: its `nth` call of `op` fails
// with `rc`, and the command word says `out`.
struct ListFault {
  Op op;
  // Counted from 1, among the calls that have both this operation and the list's name.
  int nth;
  int rc;
  std::string out;
};

// Runs the command word (INSTALL with a valid ORVELT.CFG) over `list` with
// the fault, in this process: it fails with the case's words, the list keeps
// its bytes, the news is not touched and no other file is left in LORD's
// folder.
void RunListFault(const std::string& command, const std::string& list, const ListFault& c) {
  GameTree tree;
  if (command == "INSTALL") WriteSettings(tree);
  tree.Write(kList, list);
  tree.Write(kNews, kOldNews);
  // The fault hook is a function object in this process, so these cases go through RunInProcess
  // and read the console from `sys.output` instead of starting the program.
  TestSystem sys;
  int seen = 0;
  sys.fault = [&](const orvtest::Call& call) {
    // The order of the tests matters: `seen` goes up only for calls of the right operation on the
    // list. With nth 2, the first such call gives seen 1 and passes, the second gives 2 and fails
    // with rc, and the third gives 3 and passes again. A fault therefore strikes once.
    return call.op == c.op && ListNamesList(call.name) && ++seen == c.nth ? c.rc : 0;
  };
  const std::string what = command + ", " + OpName(c.op) + " " + std::to_string(c.nth);
  EXPECT_EQ(tree.RunInProcess(sys, {command}), 1) << what;
  EXPECT_EQ(sys.output, c.out) << what;
  EXPECT_EQ(tree.Read(kList), list) << what;
  EXPECT_EQ(tree.Read(kNews), kOldNews) << what;
  EXPECT_EQ(tree.List(kLord), (V{"3RDPARTY.DAT", "IGMS", "LOGNOW.TXT"})) << what;
}

TEST(Install, Outcomes) {
  const ListCase cases[] = {
      {"CR LF list", {}, kOther, Added(kDosList, kLordDos), 0, kOther + Pair(kLordDos)},
      {"LF list", {}, "a\nb\n", Added(kDosList, kLordDos), 0, "a\r\nb\r\n" + Pair(kLordDos)},
      {"CR list", {}, "a\rb\r", Added(kDosList, kLordDos), 0, "a\r\nb\r\n" + Pair(kLordDos)},
      {"no last line end",
       {},
       "a\r\nb",
       Added(kDosList, kLordDos),
       0,
       "a\r\nb\r\n" + Pair(kLordDos)},
      {"Ctrl-Z and after dropped",
       {},
       kOther + "\x1a"
                "tail\r\n",
       Added(kDosList, kLordDos),
       0,
       kOther + Pair(kLordDos)},
      {"empty list", {}, "", Added(kDosList, kLordDos), 0, Pair(kLordDos)},
      {"folder typed without backslash",
       {kLordTyped},
       kOther,
       Added(kDosList, kLordDos),
       0,
       kOther + Pair(kLordDos)},
      {"folder kept as typed",
       {kLordLower},
       kOther,
       Added(kLordLower + "\\3RDPARTY.DAT", kLordLower + "\\"),
       0,
       kOther + Pair(kLordLower + "\\")},
      {"248 lines",
       {},
       Numbered(248),
       Added(kDosList, kLordDos),
       0,
       Numbered(248) + Pair(kLordDos)},
      {"this folder's entry there",
       {},
       kOther + Pair(kLordDos) + kMore,
       AlreadyIn(kDosList),
       0,
       {}},
      {"another folder's entry there", {}, kOther + kOldEntry, AlreadyIn(kDosList), 0, {}},
      {"entry without extension",
       {},
       "a\n" + std::string(orvtest::kDosOrvelt) + "orvelt *\n",
       AlreadyIn(kDosList),
       0,
       {}},
      {"entry in a list too long", {}, Pair(kLordDos) + Numbered(258), AlreadyIn(kDosList), 0, {}},
      {"249 lines", {}, Numbered(249), TooLong(kDosList), 1, {}},
      {"250 lines", {}, Numbered(250), TooLong(kDosList), 1, {}},
      {"260 lines", {}, Numbered(260), TooLong(kDosList), 1, {}},
      {"entry beyond 250 lines", {}, Numbered(250) + Pair(kLordDos), TooLong(kDosList), 1, {}},
      {"300-character line", {}, kOther + std::string(300, 'x') + "\r\n", TooLong(kDosList), 1, {}},
      // Backslashes in a row name the LORD folder as one does; the entry
      // would be cut short.
      {"entry longer than a line",
       {kLongLord},
       kOther,
       ("The orvelt folder's path is too long for " + kLongLord + "3RDPARTY.DAT.").substr(0, 255) +
           "\r\n",
       1,
       {}},
      {"missing list",
       {},
       {},
       "Cannot read " + kDosList + " - is " + kLordDos + " your LORD folder?\r\n",
       1,
       {}},
      {"missing folder typed without backslash",
       {"C:\\NOLORD"},
       {},
       "Cannot read C:\\NOLORD\\3RDPARTY.DAT - is C:\\NOLORD\\ your LORD folder?\r\n",
       1,
       {}},
      // Typed longer than a text holds, it names no folder, whatever its
      // DOS name comes to.
      {"folder typed too long",
       {"DOORS/LORD" + std::string(250, '/')},
       kOther,
       "Cannot read " + kDosList + " - is " + kLordDos + " your LORD folder?\r\n",
       1,
       {}},
  };
  for (const ListCase& c : cases) RunListCase("INSTALL", c);
}

// An empty folder means the current folder (the tree's root, where the
// program runs), named by its DOS name like any other relative folder.
TEST(Install, EmptyFolderIsTheCurrentFolder) {
  GameTree tree;
  WriteSettings(tree);
  const std::string here = tree.Dos("");
  RunResult r = tree.Run({"INSTALL", ""});
  EXPECT_EQ(r.out, "Cannot read " + here + "3RDPARTY.DAT - is " + here + " your LORD folder?\r\n");
  EXPECT_EQ(r.code, 1);

  tree.Write("3RDPARTY.DAT", kOther);
  tree.Write("LOGNOW.TXT", kOldNews);
  r = tree.Run({"INSTALL", ""});
  EXPECT_EQ(r.out, Added(here + "3RDPARTY.DAT", here));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(tree.Read("3RDPARTY.DAT"), kOther + Pair(here));
  EXPECT_EQ(tree.Read("LOGNOW.TXT"), kOldNews + kAnnounced);
}

// The news file is LORD's: never created, and its troubles are not reported.
TEST(Install, NewsFileMissingOrReadOnly) {
  for (bool missing : {true, false}) {
    GameTree tree;
    WriteSettings(tree);
    tree.Write(kList, kOther);
    if (!missing) {
      tree.Write(kNews, kOldNews);
      // The open for appending then fails, and AnnounceOpening takes the error and returns without
      // a word.
      tree.SetReadOnly(kNews);
    }
    RunResult r = tree.Run({"INSTALL"});
    EXPECT_EQ(r.out, Added(kDosList, kLordDos)) << missing;
    // The list is saved before the news is tried, so the install has already succeeded whatever
    // happens to LOGNOW.TXT.
    EXPECT_EQ(r.code, 0) << missing;
    EXPECT_EQ(tree.Read(kList), kOther + Pair(kLordDos)) << missing;
    EXPECT_EQ(tree.Exists(kNews), !missing);
    if (!missing) {
      EXPECT_EQ(tree.Read(kNews), kOldNews);
    }
  }
}

// The second run finds the first one's entry and returns before the announcement, so both the pair
// and the news lines must be there exactly once.
TEST(Install, Twice) {
  GameTree tree;
  WriteSettings(tree);
  tree.Write(kList, kOther);
  tree.Write(kNews, kOldNews);
  EXPECT_EQ(tree.Run({"INSTALL"}).out, Added(kDosList, kLordDos));
  RunResult r = tree.Run({"INSTALL"});
  EXPECT_EQ(r.out, AlreadyIn(kDosList));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(tree.Read(kList), kOther + Pair(kLordDos));
  EXPECT_EQ(tree.Read(kNews), kOldNews + kAnnounced);
}

// The list can be read and has room, so the job gets as far as saving and fails there. The news
// must stay as it was, because the opening is announced only after a saved list.
TEST(Install, ReadOnlyListIsNotWritten) {
  GameTree tree;
  WriteSettings(tree);
  tree.Write(kList, kOther);
  tree.SetReadOnly(kList);
  tree.Write(kNews, kOldNews);
  RunResult r = tree.Run({"INSTALL"});
  EXPECT_EQ(r.out, CannotWrite(kDosList));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(tree.Read(kList), kOther);
  EXPECT_EQ(tree.Read(kNews), kOldNews);
  EXPECT_EQ(tree.List(kLord), (V{"3RDPARTY.DAT", "IGMS", "LOGNOW.TXT"}));
}

// The files on disk have lower-case names while the program asks for upper-case ones. It must find
// and change these very files; a second file under the upper-case name would show in the folder
// listing. The report still gives the name in upper case.
TEST(Install, LowerCaseFileNames) {
  GameTree tree;
  WriteSettings(tree);
  tree.Write("DOORS/LORD/3rdparty.dat", kOther);
  tree.Write("DOORS/LORD/lognow.txt", kOldNews);
  RunResult r = tree.Run({"INSTALL"});
  EXPECT_EQ(r.out, Added(kDosList, kLordDos));
  EXPECT_EQ(tree.Read("DOORS/LORD/3rdparty.dat"), kOther + Pair(kLordDos));
  EXPECT_EQ(tree.Read("DOORS/LORD/lognow.txt"), kOldNews + kAnnounced);
  EXPECT_EQ(tree.List(kLord), (V{"3rdparty.dat", "IGMS", "lognow.txt"}));
}

TEST(Install, ListFaultsChangeNothing) {
  const std::string cannot_read =
      "Cannot read " + kDosList + " - is " + kLordDos + " your LORD folder?\r\n";
  // The rows follow the job from reading to commit. A failed read is worded as a doubtful folder,
  // and every later failure as "Cannot write". RunListFault expects the old bytes after each of
  // them, so the list must not be overwritten in place.
  const ListFault cases[] = {
      {Op::kRead, 1, 5, cannot_read},
      {Op::kRead, 2, 5, cannot_read},
      {Op::kCreate, 1, 5, CannotWrite(kDosList)},
      {Op::kWrite, 1, platform::kErrShortWrite, CannotWrite(kDosList)},
      {Op::kSync, 1, 5, CannotWrite(kDosList)},
      {Op::kCommit, 1, 5, CannotWrite(kDosList)},
  };
  for (const ListFault& c : cases) RunListFault("INSTALL", kOther, c);
}

// A news append that fails part way is cut back, silently; the install stands.
TEST(Install, NewsFaultsAreUndoneSilently) {
  // There is no call number here: the hook below fails every matching call on LOGNOW.TXT.
  struct Case {
    Op op;
    int rc;
  } cases[] = {{Op::kOpenAppend, 5},
               {Op::kWrite, platform::kErrShortWrite},
               {Op::kWrite, 28},
               {Op::kSync, 5}};
  for (const Case& c : cases) {
    GameTree tree;
    WriteSettings(tree);
    tree.Write(kList, kOther);
    tree.Write(kNews, kOldNews);
    TestSystem sys;
    sys.fault = [&](const orvtest::Call& call) {
      return call.op == c.op && NamesNews(call.name) ? c.rc : 0;
    };
    EXPECT_EQ(tree.RunInProcess(sys, {"INSTALL"}), 0) << OpName(c.op);
    EXPECT_EQ(sys.output, Added(kDosList, kLordDos)) << OpName(c.op);
    EXPECT_EQ(tree.Read(kList), kOther + Pair(kLordDos)) << OpName(c.op);
    // A failed sync comes after the text was written, so getting the old bytes back here shows
    // that the append was cut off again, not merely that it never began.
    EXPECT_EQ(tree.Read(kNews), kOldNews) << OpName(c.op);
  }
}

TEST(Uninstall, Outcomes) {
  const std::string x300(300, 'x');
  std::string widest;  // as long as a list read whole can be
  for (int k = 0; k < 250; ++k) widest += std::string(255, 'x') + "\r\n";
  widest += "\x1a";
  const ListCase cases[] = {
      {"entry in the middle",
       {},
       kOther + Pair(kLordDos) + kMore,
       Removed(kDosList),
       0,
       kOther + kMore},
      {"entry on the last line",
       {},
       kOther + Entry(kLordDos) + "\r\n",
       Removed(kDosList),
       0,
       kOther},
      {"entry on the last line, no line end",
       {},
       kOther + Entry(kLordDos),
       Removed(kDosList),
       0,
       kOther},
      {"entry on the next-to-last line", {}, kOther + Pair(kLordDos), Removed(kDosList), 0, kOther},
      {"two entries",
       {},
       Pair(kLordDos) + kOther + kOldEntry + kMore,
       Removed(kDosList),
       0,
       kOther + kMore},
      {"adjacent entry lines",
       {},
       kOther + Entry(kLordDos) +
           "\r\nD:\\OLD\\ORVELT.EXE\r\nC:\\X\\ORVELT.EXE\r\nfollows\r\nkept\r\n" + kMore,
       Removed(kDosList),
       0,
       kOther + "kept\r\n" + kMore},
      {"line after adjacent entries tested",
       {},
       Entry(kLordDos) + "\r\nD:\\OLD\\ORVELT.EXE\r\nkept\r\n",
       Removed(kDosList),
       0,
       "kept\r\n"},
      {"only the pair", {}, Pair(kLordDos), Removed(kDosList), 0, ""},
      {"entry without extension",
       {},
       kOther + std::string(orvtest::kDosOrvelt) + "ORVELT *\r\nname\r\n",
       Removed(kDosList),
       0,
       kOther},
      {"LF list rewritten with CR LF",
       {},
       "a\n" + Entry(kLordDos) + "\n" + kName + "\nb\n",
       Removed(kDosList),
       0,
       "a\r\nb\r\n"},
      {"Ctrl-Z and after dropped",
       {},
       Pair(kLordDos) + kOther +
           "\x1a"
           "tail",
       Removed(kDosList),
       0,
       kOther},
      {"250 lines", {}, Pair(kLordDos) + Numbered(248), Removed(kDosList), 0, Numbered(248)},
      {"folder typed without backslash",
       {kLordTyped},
       kOther + Pair(kLordDos),
       Removed(kDosList),
       0,
       kOther},
      {"no entry", {}, kOther + kMore, NotIn(kDosList), 0, {}},
      {"no entry, LF and Ctrl-Z kept",
       {},
       "a\nb\n\x1a"
       "z",
       NotIn(kDosList),
       0,
       {}},
      {"another folder's word without extension",
       {},
       kOther + "D:\\OLD\\ORVELT *\r\nname\r\n",
       NotIn(kDosList),
       0,
       {}},
      {"251 lines with an entry", {}, Pair(kLordDos) + Numbered(249), TooLong(kDosList), 1, {}},
      {"260 lines", {}, Numbered(260), TooLong(kDosList), 1, {}},
      {"250 lines of 255 characters and a Ctrl-Z, the most read",
       {},
       widest,
       NotIn(kDosList),
       0,
       {}},
      {"a byte more", {}, widest + "x", TooLong(kDosList), 1, {}},
      {"260 lines with an entry",
       {},
       kOther + Pair(kLordDos) + Numbered(256),
       TooLong(kDosList),
       1,
       {}},
      {"300-character line", {}, kOther + x300 + "\r\n" + kMore, TooLong(kDosList), 1, {}},
      {"300-character line with an entry",
       {},
       Pair(kLordDos) + x300 + "\r\n",
       TooLong(kDosList),
       1,
       {}},
      {"missing list", {}, {}, "Cannot read " + kDosList + ".\r\n", 1, {}},
      {"missing folder typed without backslash",
       {"C:\\NOLORD"},
       {},
       "Cannot read C:\\NOLORD\\3RDPARTY.DAT.\r\n",
       1,
       {}},
  };
  for (const ListCase& c : cases) RunListCase("UNINSTALL", c);
}

TEST(Uninstall, EmptyFolderIsTheCurrentFolder) {
  GameTree tree;
  const std::string here = tree.Dos("");
  RunResult r = tree.Run({"UNINSTALL", ""});
  EXPECT_EQ(r.out, "Cannot read " + here + "3RDPARTY.DAT.\r\n");
  EXPECT_EQ(r.code, 1);

  tree.Write("3RDPARTY.DAT", kOther + Pair(""));
  r = tree.Run({"UNINSTALL", ""});
  EXPECT_EQ(r.out, Removed(here + "3RDPARTY.DAT"));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(tree.Read("3RDPARTY.DAT"), kOther);
}

// Read-only matters only when there is something to remove. Without an entry the list is not saved
// at all, so the second case ends with exit code 0.
TEST(Uninstall, ReadOnlyList) {
  struct Case {
    std::string list;
    std::string out;
    int code;
  } cases[] = {
      {kOther + Pair(kLordDos), CannotWrite(kDosList), 1},
      {kOther, NotIn(kDosList), 0},
  };
  for (const Case& c : cases) {
    GameTree tree;
    tree.Write(kList, c.list);
    tree.SetReadOnly(kList);
    RunResult r = tree.Run({"UNINSTALL"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(tree.Read(kList), c.list);
    // No LOGNOW.TXT was put in the tree, so this also shows that uninstall does not create one.
    EXPECT_EQ(tree.List(kLord), (V{"3RDPARTY.DAT", "IGMS"}));
  }
}

TEST(Uninstall, LowerCaseFileName) {
  GameTree tree;
  tree.Write("DOORS/LORD/3rdparty.dat", kOther + Pair(kLordDos));
  RunResult r = tree.Run({"UNINSTALL"});
  EXPECT_EQ(r.out, Removed(kDosList));
  EXPECT_EQ(tree.Read("DOORS/LORD/3rdparty.dat"), kOther);
  EXPECT_EQ(tree.List(kLord), (V{"3rdparty.dat", "IGMS"}));
}

TEST(Uninstall, ListFaultsChangeNothing) {
  // The list holds an entry in these cases, because otherwise the job would stop at "not in"
  // before it reached the create, write, close, sync and commit calls.
  const ListFault cases[] = {
      {Op::kRead, 1, 5, "Cannot read " + kDosList + ".\r\n"},
      {Op::kRead, 2, 5, "Cannot read " + kDosList + ".\r\n"},
      // The list is read through its lock, which stays open: the first close
      // is the new file's.
      {Op::kClose, 1, 5, CannotWrite(kDosList)},
      {Op::kCreate, 1, 5, CannotWrite(kDosList)},
      {Op::kWrite, 1, platform::kErrShortWrite, CannotWrite(kDosList)},
      {Op::kSync, 1, 5, CannotWrite(kDosList)},
      {Op::kCommit, 1, 5, CannotWrite(kDosList)},
  };
  for (const ListFault& c : cases) RunListFault("UNINSTALL", kOther + Pair(kLordDos), c);
}

// Uninstall undoes install: a list in CR LF comes back byte for byte.
TEST(Lord, InstallThenUninstall) {
  GameTree tree;
  WriteSettings(tree);
  // The blank line in the middle is deliberate: empty lines must survive being loaded and saved
  // twice.
  const std::string before = kOther + "\r\n" + kMore;
  tree.Write(kList, before);
  // An assertion, since the checks after it would say nothing about undoing an install that did
  // not happen.
  ASSERT_EQ(tree.Run({"INSTALL"}).code, 0);
  RunResult r = tree.Run({"UNINSTALL"});
  EXPECT_EQ(r.out, Removed(kDosList));
  EXPECT_EQ(tree.Read(kList), before);
  EXPECT_EQ(tree.Run({"UNINSTALL"}).out, NotIn(kDosList));
}

// Menu choices I and U reach the same jobs, with the folder asked for.
TEST(Lord, MenuChoices) {
  GameTree tree;
  WriteSettings(tree);
  tree.Write(kList, kOther);
  RunResult r = tree.Run({}, "I\n\nQ\n");
  EXPECT_EQ(r.code, 0);
  // Searched for, not compared whole, because the menu screens surround it. The report follows the
  // prompt directly, as the typed reply is not part of the captured output.
  EXPECT_NE(r.out.find("Your LORD folder [" + kLordDos + "]: " + Added(kDosList, kLordDos)),
            std::string::npos)
      << r.out;
  EXPECT_EQ(tree.Read(kList), kOther + Pair(kLordDos));

  // Works on the list that the first run left, and types the folder without its backslash; the
  // report must still show it with one.
  r = tree.Run({}, "U\n" + kLordTyped + "\nQ\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Your LORD folder [" + kLordDos + "]: " + Removed(kDosList)),
            std::string::npos)
      << r.out;
  EXPECT_EQ(tree.Read(kList), kOther);
}

}  // namespace
