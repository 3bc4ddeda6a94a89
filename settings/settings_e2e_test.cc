// End-to-end tests of the command word DEFAULTS and of INSTALL's settings
// check, of the start-up line that says what is wrong with ORVELT.CFG, and of
// the copy ORVELT.BAK kept of a file that fails the check before a save
// replaces it: the program run as a process in a fresh game tree, or in this
// process through a failing file layer.
//
// INSTALL goes on into LORD after the check. These tests look only
// at ORVELT.CFG, and at the exit code and LORD's files where the check itself
// ends the run; where INSTALL reaches LORD, its console and exit code are
// compared with those of the same run over a valid ORVELT.CFG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "settings/settings.h"
#include "tests/game_tree.h"
#include "tests/test_data.h"
#include "textio/textfile.h"

namespace {

using orvtest::Call;
using orvtest::GameTree;
using orvtest::kCfg;
using orvtest::kList;
using orvtest::kNews;
using orvtest::kOrvelt;
using orvtest::NamesSettingsFile;
using orvtest::Op;
using orvtest::RunResult;
using orvtest::TestSystem;

const std::string& kDefaultFile = orvtest::DefaultCfg();

const std::string& kHandMade = orvtest::HandMadeCfg();

// The writer's default file with some setting lines changed.
std::string DefaultFileWith(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string s = kDefaultFile;
  for (const auto& [from, to] : changes) {
    std::size_t at = s.find("\r\n" + from + "\r\n");
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at + 2, from.size(), to);
  }
  return s;
}

// Sets a file's time a year back, so that any rewrite would show.
void SetOldTime(const GameTree& tree, const std::string& rel) {
  std::filesystem::path p = tree.Host(rel);
  std::filesystem::last_write_time(
      p, std::filesystem::last_write_time(p) - std::chrono::hours(24 * 365));
}

// The files of LORD's folder, as bytes, with their times.
struct LordFiles {
  std::string list, news;
  long long list_time, news_time;
  bool operator==(const LordFiles&) const = default;
};

// LORD's folder with a module list and a news file, set back in time.
LordFiles MakeLordFiles(const GameTree& tree) {
  tree.Write(kList, "C:\\OTHER\\OTHER.EXE * C:\\DOORS\\LORD\\\r\nOther module\r\n");
  tree.Write(kNews, "Yesterday's news\r\n");
  SetOldTime(tree, kList);
  SetOldTime(tree, kNews);
  return {tree.Read(kList), tree.Read(kNews), tree.ModTime(kList), tree.ModTime(kNews)};
}

LordFiles ReadLordFiles(const GameTree& tree) {
  return {tree.Read(kList), tree.Read(kNews), tree.ModTime(kList), tree.ModTime(kNews)};
}

// The one line of DEFAULTS in `tree`.
std::string Wrote(const GameTree& tree) { return "Wrote " + tree.DosOrvelt() + "ORVELT.CFG\r\n"; }

// ------------------------------------------------------------------ DEFAULTS

TEST(Defaults, WritesTheFileAndItsOneLine) {
  GameTree tree;
  RunResult r = tree.Run({"DEFAULTS"});
  EXPECT_EQ(r.out, Wrote(tree));
#ifndef _WIN32
  EXPECT_EQ(r.out, "Wrote C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.CFG\r\n");
#endif
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(tree.Read(kCfg), kDefaultFile);
  EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({"ORVELT.CFG"}));
}

TEST(Defaults, AnyCaseAndLaterWordsIgnoredAndReplacesWhatWasThere) {
  for (const std::string& old : {kHandMade, std::string("rubbish\r\n"), std::string()}) {
    GameTree tree;
    tree.Write(kCfg, old);
    RunResult r = tree.Run({"defaults", "C:\\ELSEWHERE", "more"});
    EXPECT_EQ(r.out, Wrote(tree));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(tree.Read(kCfg), kDefaultFile);
    EXPECT_FALSE(tree.Exists(kList));
  }
}

TEST(Defaults, ReadOnlyFilePrintsNothingAndFails) {
  GameTree tree;
  tree.Write(kCfg, kHandMade);
  SetOldTime(tree, kCfg);
  tree.SetReadOnly(kCfg);
  long long time = tree.ModTime(kCfg);
  RunResult r = tree.Run({"DEFAULTS"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(tree.Read(kCfg), kHandMade);
  EXPECT_EQ(tree.ModTime(kCfg), time);
  EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({"ORVELT.CFG"}));
}

TEST(Defaults, MissingFolderPrintsNothingAndFails) {
  GameTree tree;
  TestSystem sys(tree.Dos("NOWHERE/") + "ORVECFG");
  EXPECT_EQ(tree.RunInProcess(sys, {"DEFAULTS"}), 1);
  EXPECT_EQ(sys.output, "");
  EXPECT_FALSE(tree.Exists("NOWHERE"));
}

TEST(Defaults, AWriteThatFailsPartWayLeavesTheOldFile) {
  for (Op op : {Op::kWrite, Op::kSync, Op::kClose, Op::kCommit}) {
    GameTree tree;
    tree.Write(kCfg, kHandMade);
    TestSystem sys;
    sys.fault = [&](const Call& c) { return c.op == op ? int{platform::kErrShortWrite} : 0; };
    EXPECT_EQ(tree.RunInProcess(sys, {"DEFAULTS"}), 1) << orvtest::OpName(op);
    EXPECT_EQ(sys.output, "");
    EXPECT_EQ(tree.Read(kCfg), kHandMade);
    EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({"ORVELT.CFG"}));
  }
}

TEST(Defaults, ReplacesAFileThatCannotBeRead) {
  // Replacing the file is what DEFAULTS is for, readable or not.
  GameTree tree;
  tree.Write(kCfg, kHandMade);
  TestSystem sys;
  sys.fault = [](const Call& c) { return c.op == Op::kOpenRead && NamesSettingsFile(c) ? EIO : 0; };
  EXPECT_EQ(tree.RunInProcess(sys, {"DEFAULTS"}), 0);
  EXPECT_EQ(sys.output, Wrote(tree));
  EXPECT_EQ(tree.Read(kCfg), kDefaultFile);
}

// ------------------------------------------------- INSTALL's settings check

// What `tree`'s run printed, with the tree's folder named as `twin`'s: the
// same on POSIX, another folder on Windows.
std::string InTwin(std::string out, const GameTree& tree, const GameTree& twin) {
  const std::string from = tree.DosLord(), to = twin.DosLord();
  for (std::size_t at = 0; (at = out.find(from, at)) != std::string::npos; at += to.size())
    out.replace(at, from.size(), to);
  return out;
}

// Runs INSTALL as a process in `tree` and in a twin tree that holds a valid
// ORVELT.CFG (and nothing else that differs), and checks that the two runs
// print the same and end alike: the check added nothing of its own. With
// `folder_word` the LORD folder is given as word 2, else it is the default.
RunResult InstallSilently(const GameTree& tree, bool folder_word = false) {
  auto args = [&](const GameTree& t) {
    std::string lord = t.DosLord();
    lord.pop_back();  // without its backslash, as an operator might type it
    return folder_word ? std::vector<std::string>{"install", lord}
                       : std::vector<std::string>{"INSTALL"};
  };
  RunResult r = tree.Run(args(tree));
  GameTree twin;
  twin.Write(kCfg, kDefaultFile);
  RunResult t = twin.Run(args(twin));
  EXPECT_EQ(r.code, t.code);
  EXPECT_EQ(InTwin(r.out, tree, twin), t.out);
  return r;
}

// A valid file longer than one read buffer, its later settings beyond it.
std::string LongHandMade() {
  std::string big = kHandMade;
  std::size_t solar = big.find("; places on");
  std::string padding;
  while (padding.size() < TextFile::kReadBuffer + 100)
    padding += "; a comment line to make the file long\n";
  big.insert(solar, padding);
  return big;
}

TEST(InstallCheck, AValidFileIsLeftAsItIs) {
  for (const std::string& valid : {kHandMade, std::string(kDefaultFile), LongHandMade()}) {
    GameTree tree;
    tree.Write(kCfg, valid);
    SetOldTime(tree, kCfg);
    long long time = tree.ModTime(kCfg);
    InstallSilently(tree);
    EXPECT_EQ(tree.Read(kCfg), valid);
    EXPECT_EQ(tree.ModTime(kCfg), time);
    EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({"ORVELT.CFG"}));
  }
}

TEST(InstallCheck, AMissingFileIsWrittenSilently) {
  GameTree tree;
  InstallSilently(tree);
  EXPECT_EQ(tree.Read(kCfg), kDefaultFile);
  GameTree tree2;
  InstallSilently(tree2, true);
  EXPECT_EQ(tree2.Read(kCfg), kDefaultFile);
}

TEST(InstallCheck, AnInvalidFileIsWrittenSilentlyWithTheReadersRecord) {
  struct Case {
    std::string old;
    std::string written;
  } cases[] = {
      // A fault on a line: the values accepted before it are kept.
      {"MAXGOLD = 5\r\nNEWS = off\r\nrubbish\r\nMAXGEMS = 7\r\n",
       DefaultFileWith({{"MAXGOLD = 2000000000", "MAXGOLD = 5"}, {"NEWS = yes", "NEWS = no"}})},
      {"TIMEOUTSECS = 120\r\nTIMEOUTSECS = 59\r\n",
       DefaultFileWith({{"TIMEOUTSECS = 180", "TIMEOUTSECS = 120"}})},
      {"MAXGOLDS = 5\r\n", kDefaultFile},
      // A setting missing: every value of the file is kept.
      {"WISHGEMS = 999\r\nSOLAR = no\r\n",
       DefaultFileWith({{"WISHGEMS = 10", "WISHGEMS = 999"}, {"SOLAR = yes", "SOLAR = no"}})},
      {"", kDefaultFile},
      {"; only a comment\r\n", kDefaultFile},
  };
  for (const Case& c : cases) {
    GameTree tree;
    tree.Write(kCfg, c.old);
    InstallSilently(tree);
    EXPECT_EQ(tree.Read(kCfg), c.written) << c.old;
  }
}

// INSTALL through a failing file layer, with LORD's files in place: the run
// must end with exit code 1 and no output before any of them is touched.
struct FailedInstall {
  int code;
  std::string output;
  std::vector<Call> calls;
};

FailedInstall InstallThrough(const GameTree& tree, std::function<int(const Call&)> fault) {
  TestSystem sys;
  FailedInstall f;
  sys.fault = [&](const Call& c) {
    f.calls.push_back(c);
    return fault(c);
  };
  f.code = tree.RunInProcess(sys, {"INSTALL"});
  f.output = sys.output;
  return f;
}

void ExpectEndedBeforeLord(const GameTree& tree, const FailedInstall& f, const LordFiles& lord) {
  EXPECT_EQ(f.code, 1);
  EXPECT_EQ(f.output, "");
  for (const Call& c : f.calls)
    EXPECT_TRUE(NamesSettingsFile(c)) << orvtest::OpName(c.op) << " " << c.name;
  EXPECT_EQ(ReadLordFiles(tree), lord);
  EXPECT_EQ(tree.List(orvtest::kLord),
            (std::vector<std::string>{"3RDPARTY.DAT", "IGMS", "LOGNOW.TXT"}));
}

TEST(InstallCheck, AValidFileWhoseOpenFailsIsLeftAndTheRunEnds) {
  for (int code : {EIO, EACCES}) {
    GameTree tree;
    tree.Write(kCfg, kHandMade);
    SetOldTime(tree, kCfg);
    long long time = tree.ModTime(kCfg);
    LordFiles lord = MakeLordFiles(tree);
    // Every open of ORVELT.CFG fails, at start-up and in the check alike.
    FailedInstall f = InstallThrough(tree, [&](const Call& c) {
      return c.op == Op::kOpenRead && NamesSettingsFile(c) ? code : 0;
    });
    ExpectEndedBeforeLord(tree, f, lord);
    EXPECT_EQ(tree.Read(kCfg), kHandMade);
    EXPECT_EQ(tree.ModTime(kCfg), time);
    for (const Call& c : f.calls)
      EXPECT_EQ(c.op, Op::kOpenRead);  // nothing created, nothing written
  }
}

TEST(InstallCheck, AValidFileWhoseReadFailsPartWayIsLeftAndTheRunEnds) {
  // Read whole, the same file is left alone (AValidFileIsLeftAsItIs).
  const std::string big = LongHandMade();
  for (int failing : {1, 2}) {
    GameTree tree;
    tree.Write(kCfg, big);
    SetOldTime(tree, kCfg);
    long long time = tree.ModTime(kCfg);
    LordFiles lord = MakeLordFiles(tree);
    int reads = 0;
    FailedInstall f = InstallThrough(tree, [&](const Call& c) {
      if (!NamesSettingsFile(c)) return 0;
      if (c.op == Op::kOpenRead) reads = 0;
      return c.op == Op::kRead && ++reads == failing ? EIO : 0;
    });
    ExpectEndedBeforeLord(tree, f, lord);
    EXPECT_EQ(tree.Read(kCfg), big);
    EXPECT_EQ(tree.ModTime(kCfg), time);
    for (const Call& c : f.calls) EXPECT_NE(c.op, Op::kCreate);
  }
}

// The job reads ORVELT.CFG once, at start-up, and its check goes by what that
// read found: a missing file is then written once, a valid one not at all.
TEST(InstallCheck, TheFileIsReadOnceAndWrittenOnlyWhenMissing) {
  for (bool present : {false, true}) {
    GameTree tree;
    if (present) tree.Write(kCfg, kDefaultFile);
    TestSystem sys;
    std::vector<Call> calls;
    sys.fault = [&](const Call& c) {
      calls.push_back(c);
      return 0;
    };
    tree.RunInProcess(sys, {"INSTALL"});
    EXPECT_EQ(tree.Read(kCfg), kDefaultFile);
    int opens = 0, creates = 0;
    for (const Call& c : calls) {
      if (!NamesSettingsFile(c)) continue;
      opens += c.op == Op::kOpenRead;
      creates += c.op == Op::kCreate;
    }
    EXPECT_EQ(opens, 1) << (present ? "present" : "missing");
    EXPECT_EQ(creates, present ? 0 : 1) << (present ? "present" : "missing");
  }
}

TEST(InstallCheck, AMissingOrInvalidFileThatCannotBeWrittenEndsTheRun) {
  // Missing, and the save fails.
  {
    GameTree tree;
    LordFiles lord = MakeLordFiles(tree);
    FailedInstall f =
        InstallThrough(tree, [](const Call& c) { return c.op == Op::kCreate ? ENOSPC : 0; });
    ExpectEndedBeforeLord(tree, f, lord);
    EXPECT_FALSE(tree.Exists(kCfg));
  }
  {
    GameTree tree;
    LordFiles lord = MakeLordFiles(tree);
    FailedInstall f = InstallThrough(
        tree, [](const Call& c) { return c.op == Op::kWrite ? int{platform::kErrShortWrite} : 0; });
    ExpectEndedBeforeLord(tree, f, lord);
    EXPECT_FALSE(tree.Exists(kCfg));
    EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({}));
  }
  // Invalid and read-only: as a process.
  {
    GameTree tree;
    LordFiles lord = MakeLordFiles(tree);
    tree.Write(kCfg, "rubbish\r\n");
    tree.SetReadOnly(kCfg);
    RunResult r = tree.Run({"INSTALL"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(tree.Read(kCfg), "rubbish\r\n");
    EXPECT_EQ(ReadLordFiles(tree), lord);
  }
}

// ------------------------------------------- what is wrong, told at start-up

// A line on standard error about the file `rel` of `tree`, as the program
// names it there: its host path on POSIX, its DOS name on Windows.
std::string Told(const GameTree& tree, const std::string& rel, const std::string& reason) {
#ifdef _WIN32
  return "orvecfg: " + tree.Dos(rel) + ": " + reason + "\r\n";
#else
  return "orvecfg: " + tree.Host(rel) + ": " + reason + "\n";
#endif
}

const std::string kBak = std::string(kOrvelt) + "ORVELT.BAK";

// The default file without the lines of these settings.
std::string DefaultFileWithout(const std::vector<std::string>& names) {
  std::string s = kDefaultFile;
  for (const std::string& name : names) {
    std::size_t at = s.find("\r\n" + name + " = ");
    EXPECT_NE(at, std::string::npos) << name;
    if (at != std::string::npos) s.erase(at + 2, s.find("\r\n", at + 2) - at);
  }
  return s;
}

TEST(StartUpLine, SaysOnceWhatIsWrongAndLeavesStandardOutputAsItIs) {
  // 60 characters are shown whole, 61 are cut.
  const std::string whole_line = "MAXGEMS = 1" + std::string(49, '0');
  const std::string long_line = whole_line + "0";
  struct Case {
    std::string file;
    std::string reason;
  } cases[] = {
      {DefaultFileWith({{"MAXGEMS = 30000", "[counting house]"}}),
       "line 9 \"[counting house]\": neither a setting (NAME = value) nor a comment (; or #)"},
      {DefaultFileWith({{"MAXGEMS = 30000", "MaxGem = 5"}}),
       "line 9 \"MaxGem = 5\": no setting is called MaxGem"},
      {DefaultFileWith({{"MAXGEMS = 30000", "= 5"}}),
       "line 9 \"= 5\": no setting name before the \"=\""},
      {DefaultFileWith({{"MAXGEMS = 30000", "MAXGEMS = 30,000"}}),
       "line 9 \"MAXGEMS = 30,000\": not a number: MAXGEMS takes a whole number from 0 to "
       "2000000000"},
      // Blanks inside a number are no text after it.
      {DefaultFileWith({{"MAXGEMS = 30000", "MAXGEMS = 30 000"}}),
       "line 9 \"MAXGEMS = 30 000\": not a number: MAXGEMS takes a whole number from 0 to "
       "2000000000"},
      {DefaultFileWith({{"TIMEOUTSECS = 180", "TIMEOUTSECS = 59"}}),
       "line 6 \"TIMEOUTSECS = 59\": out of range: TIMEOUTSECS takes 60 to 3600"},
      {DefaultFileWith({{"TIMEOUTSECS = 180", "TIMEOUTSECS = 3601"}}),
       "line 6 \"TIMEOUTSECS = 3601\": out of range: TIMEOUTSECS takes 60 to 3600"},
      {DefaultFileWith({{"MAXGEMS = 30000", "MAXGEMS = -99999999999"}}),
       "line 9 \"MAXGEMS = -99999999999\": out of range: MAXGEMS takes 0 to 2000000000"},
      {DefaultFileWith({{"NEWS = yes", "news = maybe"}}),
       "line 48 \"news = maybe\": not a yes/no word: NEWS takes yes or no"},
      {DefaultFileWith({{"MAXGEMS = 30000", "MAXGEMS = 30000 ; my own limit"}}),
       "line 9 \"MAXGEMS = 30000 ; my own limit\": text after the value: a comment takes a line "
       "of its own"},
      {DefaultFileWith({{"TIMEOUTSECS = 180", "TIMEOUTSECS = 600 seconds"}}),
       "line 6 \"TIMEOUTSECS = 600 seconds\": text after the value: a comment takes a line of its "
       "own"},
      {DefaultFileWith({{"NEWS = yes", "NEWS = no#quiet"}}),
       "line 48 \"NEWS = no#quiet\": text after the value: a comment takes a line of its own"},
      {DefaultFileWith({{"NEWS = yes", "NEWS = yes = no"}}),
       "line 48 \"NEWS = yes = no\": text after the value: a comment takes a line of its own"},
      // A bad first word is that word's fault, whatever follows it.
      {DefaultFileWith({{"NEWS = yes", "NEWS = y ; yes"}}),
       "line 48 \"NEWS = y ; yes\": not a yes/no word: NEWS takes yes or no"},
      {DefaultFileWithout({"NEWS"}), "the setting NEWS is missing"},
      {DefaultFileWithout({"WELLCOST", "NEWS"}), "the settings WELLCOST and NEWS are missing"},
      {DefaultFileWithout({"TIMEOUTSECS", "WELLCOST", "NEWS"}),
       "the settings TIMEOUTSECS, WELLCOST and NEWS are missing"},
      // A long line is cut; control characters are not shown as they are.
      {DefaultFileWith({{"MAXGEMS = 30000", whole_line}}),
       "line 9 \"" + whole_line + "\": out of range: MAXGEMS takes 0 to 2000000000"},
      {DefaultFileWith({{"MAXGEMS = 30000", long_line}}),
       "line 9 \"" + long_line.substr(0, 57) +
           "...\": out of range: MAXGEMS takes 0 to 2000000000"},
      {DefaultFileWith({{"NEWS = yes", "NEWS\t=\tsi\x1b[2J"}}),
       "line 48 \"NEWS = si?[2J\": not a yes/no word: NEWS takes yes or no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    GameTree tree;
    tree.Write(kCfg, c.file);
    RunResult r = tree.Run({}, "Q\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, orvtest::MenuScreen());
    EXPECT_EQ(r.err, Told(tree, kCfg, c.reason));
    EXPECT_EQ(tree.Read(kCfg), c.file);
  }
}

TEST(StartUpLine, EveryJobThatReadsTheFileSaysItAndPrintsWhatItWould) {
  const std::string faulty = DefaultFileWith({{"MAXGEMS = 30000", "MAXGEMS = 30,000"}});
  const std::string line =
      "line 9 \"MAXGEMS = 30,000\": not a number: MAXGEMS takes a whole number from 0 to "
      "2000000000";
  for (const std::vector<std::string>& job :
       {std::vector<std::string>{"UNINSTALL"}, std::vector<std::string>{"INSTALL"}}) {
    SCOPED_TRACE(job[0]);
    GameTree tree;
    MakeLordFiles(tree);
    tree.Write(kCfg, faulty);
    RunResult r = tree.Run(job);
    GameTree twin;
    MakeLordFiles(twin);
    twin.Write(kCfg, kDefaultFile);
    RunResult t = twin.Run(job);
    EXPECT_EQ(r.code, t.code);
    EXPECT_EQ(InTwin(r.out, tree, twin), t.out);
    EXPECT_EQ(t.err, "");
    EXPECT_EQ(r.err.substr(0, Told(tree, kCfg, line).size()), Told(tree, kCfg, line));
  }
  // DEFAULTS does not read the file it replaces; a missing file is no fault.
  GameTree tree;
  tree.Write(kCfg, faulty);
  RunResult r = tree.Run({"DEFAULTS"});
  EXPECT_EQ(r.out, Wrote(tree));
  EXPECT_EQ(r.err, "");
  GameTree empty;
  EXPECT_EQ(empty.Run({}, "Q\n").err, "");
}

// ------------------------------------------------ the copy kept as ORVELT.BAK

// A file that fails the check at its third line, in the bytes of a hand's
// own: LF and CR LF line ends, a byte above 127, a Ctrl-Z and more behind it.
const std::string kFaulty =
    "; kept by hand \xe9\nTIMEOUTSECS = 600\r\nMAXGEMS = 30,000\nNEWS = no\r\n\x1a after the end";
const std::string kFaultyLine =
    "line 3 \"MAXGEMS = 30,000\": not a number: MAXGEMS takes a whole number from 0 to "
    "2000000000";

// The three jobs that replace a file that fails the check, and what each
// writes over kFaulty: INSTALL and menu I the values read before the fault,
// the editor what it was given, here the defaults the menu starts from.
struct SaveJob {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::string written;
};

std::vector<SaveJob> SaveJobs() {
  const std::string read = DefaultFileWith({{"TIMEOUTSECS = 180", "TIMEOUTSECS = 600"}});
  return {{"INSTALL", {"INSTALL"}, "", read},
          {"menu I", {}, "I\n\nQ\n", read},
          {"the editor's save", {}, "C\n" + std::string(33, '\n') + "Q\n", kDefaultFile}};
}

// Checks that `r`, the job's run in `tree`, printed what the same job prints
// and ended as it ends in a twin tree whose ORVELT.CFG holds `cfg` (none
// when empty), read-only when `read_only`.
void ExpectLikeTwin(const RunResult& r, const GameTree& tree, const SaveJob& job,
                    const std::string& cfg, bool read_only) {
  GameTree twin;
  MakeLordFiles(twin);
  if (!cfg.empty()) twin.Write(kCfg, cfg);
  if (read_only) twin.SetReadOnly(kCfg);
  RunResult t = twin.Run(job.args, job.input);
  EXPECT_EQ(r.code, t.code);
  EXPECT_EQ(InTwin(r.out, tree, twin), t.out);
}

TEST(KeptCopy, AFileThatFailsTheCheckIsKeptAsItWasBeforeItIsReplaced) {
  for (const SaveJob& job : SaveJobs()) {
    for (bool older_copy : {false, true}) {
      SCOPED_TRACE(job.name + (older_copy ? ", over an older ORVELT.BAK" : ""));
      GameTree tree;
      MakeLordFiles(tree);
      tree.Write(kCfg, kFaulty);
      if (older_copy) tree.Write(kBak, "an older copy\r\n");
      RunResult r = tree.Run(job.args, job.input);
      ExpectLikeTwin(r, tree, job, "", false);
      EXPECT_EQ(r.err, Told(tree, kCfg, kFaultyLine) +
                           Told(tree, kBak, "ORVELT.CFG as it was, kept here"));
      EXPECT_EQ(tree.Read(kBak), kFaulty);
      EXPECT_EQ(tree.Read(kCfg), job.written);
      EXPECT_EQ(tree.List(kOrvelt), orvtest::WithProgram({"ORVELT.BAK", "ORVELT.CFG"}));
    }
  }
}

TEST(KeptCopy, ACopyThatCannotBeMadeLeavesTheFileAsItWas) {
  for (const SaveJob& job : SaveJobs()) {
    for (bool folder : {false, true}) {
      SCOPED_TRACE(job.name + (folder ? ", ORVELT.BAK a folder" : ", ORVELT.BAK read-only"));
      GameTree tree;
      MakeLordFiles(tree);
      tree.Write(kCfg, kFaulty);
      if (folder) {
        tree.MakeFolder(kBak);
      } else {
        tree.Write(kBak, "an older copy\r\n");
        tree.SetReadOnly(kBak);
      }
      RunResult r = tree.Run(job.args, job.input);
      // As when ORVELT.CFG itself cannot be written.
      ExpectLikeTwin(r, tree, job, kFaulty, true);
      // The failed call says why; no copy is said to be kept.
#ifdef _WIN32
      const int denied = 5;  // ERROR_ACCESS_DENIED
#else
      const int denied = EACCES;
#endif
      const std::string refused =
          Told(tree, kBak, folder ? platform::ErrorText(denied) : std::string("read-only"));
      EXPECT_EQ(r.err, Told(tree, kCfg, kFaultyLine) + refused);
      EXPECT_EQ(tree.Read(kCfg), kFaulty);
      if (!folder) {
        EXPECT_EQ(tree.Read(kBak), "an older copy\r\n");
      }
      EXPECT_EQ(tree.List(kOrvelt), orvtest::WithProgram({"ORVELT.BAK", "ORVELT.CFG"}));
    }
  }
}

// A file longer than any settings file is too long to keep whole: it is
// not replaced.
TEST(KeptCopy, AFileTooLongToKeepIsNotReplaced) {
  GameTree tree;
  MakeLordFiles(tree);
  const std::string comment = "; a comment line\r\n";
  std::string big;
  while (big.size() <= kSettingsMaxBytes) big += comment;
  big.resize(kSettingsMaxBytes + 1);  // one byte too many
  tree.Write(kCfg, big);
  RunResult r = tree.Run({"INSTALL"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Told(tree, kCfg,
                        "longer than " + std::to_string(kSettingsMaxBytes) +
                            " bytes, which no valid settings file is; read no further") +
                       Told(tree, kCfg, "too long to keep a copy of; not replaced"));
  EXPECT_EQ(tree.Read(kCfg), big);
  EXPECT_EQ(tree.List(kOrvelt), orvtest::WithProgram({"ORVELT.CFG"}));
}

TEST(KeptCopy, NoCopyOfAValidOrMissingFileNorForDefaults) {
  struct Case {
    std::string name;
    std::string cfg;  // none when empty
    std::vector<std::string> args;
    std::string input;
  };
  std::vector<Case> cases;
  for (const SaveJob& job : SaveJobs()) {
    cases.push_back({job.name + ", a valid file", kHandMade, job.args, job.input});
    cases.push_back({job.name + ", no file", "", job.args, job.input});
  }
  cases.push_back({"DEFAULTS over a file that fails the check", kFaulty, {"DEFAULTS"}, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    MakeLordFiles(tree);
    if (!c.cfg.empty()) tree.Write(kCfg, c.cfg);
    RunResult r = tree.Run(c.args, c.input);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(tree.Exists(kBak));
    EXPECT_EQ(tree.List(kOrvelt), orvtest::WithProgram({"ORVELT.CFG"}));
  }
}

}  // namespace
