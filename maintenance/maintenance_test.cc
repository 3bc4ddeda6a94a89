// Menu choices R and V end to end: the real program is run through the menu
// and its whole console transcript compared as bytes.
#include "maintenance/maintenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/module_strings.h"
#include "tests/game_tree.h"
#include "tests/test_data.h"
#include "textio/textfile.h"

namespace {

using orvtest::Crlf;
using orvtest::GameTree;
using orvtest::kDat;
using orvtest::kDosOrvelt;
using orvtest::kLog;
using orvtest::kOrvelt;

const char kResetPrompt[] =
    "Reset the orvelt?  Every player's Counting House and record is wiped.  Type YES [NO]: ";
const char kPause[] = "-- Enter for more, Q to stop -- ";

// The whole transcript of a run that shows the menu, runs one or more jobs
// whose console output together is `jobs`, and ends on the menu.
std::string Transcript(const std::string& jobs) {
  return orvtest::MenuScreen() + jobs + orvtest::MenuScreen();
}

// "line N" for N from `first` to `last`, each ended by CR LF.
std::string Lines(int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// ----- Reset ---------------------------------------------------------------

TEST(Reset, AnswersThatConfirmAndThoseThatDoNot) {
  struct Case {
    std::string answer;
    bool confirms;
  } cases[] = {
      {"YES", true},   {"yes", true},         {" Yes ", true}, {"\tYES", true}, {"Y", false},
      {"YES!", false}, {"YES PLEASE", false}, {"NO", false},   {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer [" + c.answer + "]");
    GameTree tree;
    tree.Write(kDat, "players");
    tree.Write(kLog, "log\r\n");
    orvtest::RunResult r = tree.Run({}, "R\n" + c.answer + "\n");
    EXPECT_EQ(r.code, 0);
    std::string message =
        c.confirms ? "ORVELT.DAT deleted - the orvelt starts afresh.\r\n" : "Nothing changed.\r\n";
    EXPECT_EQ(r.out, Transcript(kResetPrompt + message));
    EXPECT_EQ(tree.Exists(kDat), !c.confirms);
    if (!c.confirms) {
      EXPECT_EQ(tree.Read(kDat), "players");
    }
    // Nothing but ORVELT.DAT is ever touched.
    EXPECT_EQ(tree.Read(kLog), "log\r\n");
    std::vector<std::string> expected_files{"ORVELT.LOG"};
    if (!c.confirms) expected_files.push_back("ORVELT.DAT");
    EXPECT_EQ(tree.List(kOrvelt), orvtest::WithProgram(expected_files));
  }
}

TEST(Reset, NoGameDataToDelete) {
  GameTree tree;
  orvtest::RunResult r = tree.Run({}, "R\nYES\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            Transcript(std::string(kResetPrompt) + "There was no ORVELT.DAT to delete.\r\n"));
}

TEST(Reset, SecondResetFindsNothingLeft) {
  GameTree tree;
  tree.Write(kDat, "players");
  orvtest::RunResult r = tree.Run({}, "R\nyes\nR\nYES\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, orvtest::MenuScreen() + kResetPrompt +
                       "ORVELT.DAT deleted - the orvelt starts afresh.\r\n" +
                       orvtest::MenuScreen() + kResetPrompt +
                       "There was no ORVELT.DAT to delete.\r\n" + orvtest::MenuScreen());
  EXPECT_FALSE(tree.Exists(kDat));
}

TEST(Reset, ReadOnlyGameDataStays) {
  GameTree tree;
  tree.Write(kDat, "players");
  tree.SetReadOnly(kDat);
  orvtest::RunResult r = tree.Run({}, "R\nYES\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            Transcript(std::string(kResetPrompt) + "There was no ORVELT.DAT to delete.\r\n"));
  EXPECT_EQ(tree.Read(kDat), "players");
}

// ----- Log viewer ----------------------------------------------------------

TEST(LogViewer, NoLog) {
  GameTree tree;
  orvtest::RunResult r = tree.Run({}, "V\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, Transcript("No ORVELT.LOG yet.\r\n"));
  EXPECT_EQ(tree.List(kOrvelt), orvtest::WithProgram({}));
}

TEST(LogViewer, ShowsEachLineAsItStands) {
  struct Case {
    const char* what;
    std::string log;
    std::string shown;
  } cases[] = {
      {"empty", "", ""},
      {"starts with Ctrl-Z",
       "\x1A"
       "line 1\r\n",
       ""},
      {"CR LF", "one\r\n\r\ntwo\r\n", "one\r\n\r\ntwo\r\n"},
      {"LF only", "one\n\ntwo\n", "one\r\n\r\ntwo\r\n"},
      {"CR only", "one\r\rtwo\r", "one\r\n\r\ntwo\r\n"},
      {"last line without an end", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"text after Ctrl-Z", "one\r\ntwo\x1Ahidden\r\nthree\r\n", "one\r\ntwo\r\n"},
      {"Ctrl-Z after the last line", "one\r\n\x1A\r\nhidden\r\n", "one\r\n"},
      {"300 characters", std::string(300, 'a') + "\r\nnext\r\n",
       std::string(255, 'a') + "\r\nnext\r\n"},
      {"colour codes", "`2Green `%bright ``0 \tand \xB0\r\n",
       "`2Green `%bright ``0 \tand \xB0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    tree.Write(kLog, c.log);
    orvtest::RunResult r = tree.Run({}, "V\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, Transcript(c.shown));
    // The log is only read.
    EXPECT_EQ(tree.Read(kLog), c.log);
    EXPECT_EQ(tree.List(kOrvelt), orvtest::WithProgram({"ORVELT.LOG"}));
  }
}

TEST(LogViewer, PausesAfterEveryTwentiethLine) {
  struct Case {
    int lines;
    std::string replies;
    std::string shown;
  } cases[] = {
      {19, "", Lines(1, 19)},
      // The pause comes even with no line after it; the viewer then ends.
      {20, "\n", Lines(1, 20) + kPause},
      {40, "\n\n", Lines(1, 20) + kPause + Lines(21, 40) + kPause},
      {45, "\n\n", Lines(1, 20) + kPause + Lines(21, 40) + kPause + Lines(41, 45)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    GameTree tree;
    tree.Write(kLog, Lines(1, c.lines));
    orvtest::RunResult r = tree.Run({}, "V\n" + c.replies);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, Transcript(c.shown));
  }
}

TEST(LogViewer, RepliesAtThePause) {
  struct Case {
    std::string reply;
    bool stops;
  } cases[] = {
      {"q", true},     {"Q", true}, {"Q ", false}, {" q", false},
      {"QUIT", false}, {"", false}, {"x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("reply [" + c.reply + "]");
    GameTree tree;
    tree.Write(kLog, Lines(1, 45));
    // Q at the second pause stops a listing that went on; after one that
    // stopped, the same Q is the menu's choice.
    orvtest::RunResult r = tree.Run({}, "V\n" + c.reply + "\nQ\n");
    EXPECT_EQ(r.code, 0);
    std::string shown = Lines(1, 20) + kPause;
    if (!c.stops) shown += Lines(21, 40) + kPause;
    EXPECT_EQ(r.out, Transcript(shown));
  }
}

TEST(LogViewer, EveryViewStartsAtTheFirstLine) {
  GameTree tree;
  tree.Write(kLog, Lines(1, 25));
  orvtest::RunResult r = tree.Run({}, "V\nq\nV\n\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, orvtest::MenuScreen() + Lines(1, 20) + kPause + orvtest::MenuScreen() +
                       Lines(1, 20) + kPause + Lines(21, 25) + orvtest::MenuScreen());
}

TEST(LogViewer, ReadOnlyLogIsShown) {
  GameTree tree;
  tree.Write(kLog, Lines(1, 3));
  tree.SetReadOnly(kLog);
  orvtest::RunResult r = tree.Run({}, "V\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, Transcript(Lines(1, 3)));
}

// On a screen that takes UTF-8 each line is shown in its own characters,
// and the pause still comes after every twentieth.
TEST(LogViewer, OwnCharactersOnAUtf8Screen) {
  std::string log;
  std::string shown;
  for (int i = 1; i <= 22; ++i) {
    log += "\xB0 " + std::to_string(i) + " \x82\r\n";
    shown += "\xE2\x96\x91 " + std::to_string(i) + " \xC3\xA9\r\n";
    if (i == 20) shown += kPause;
  }
  GameTree tree;
  tree.Write(kLog, log);
  orvtest::TestSystem sys;
  sys.utf8_screen = true;
  sys.input = "V\n\n";
  EXPECT_EQ(tree.RunInProcess(sys, {}), 0);
  EXPECT_EQ(sys.output, Transcript(shown));
}

// A count of lines that wrapped at 32767 would bring the pauses after lines
// 32776 and 32796 instead of 32760 and 32780.
TEST(LogViewer, PausesStayEveryTwentyLinesInALongLog) {
  constexpr int kLines = 32790;
  GameTree tree;
  tree.Write(kLog, Lines(1, kLines));
  // Input that runs out answers every pause with Enter and then quits.
  orvtest::RunResult r = tree.Run({}, "V\n");
  EXPECT_EQ(r.code, 0);
  std::size_t at = r.out.find("line 32759\r\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(r.out.substr(at), Lines(32759, 32760) + kPause + Lines(32761, 32780) + kPause +
                                  Lines(32781, kLines) + orvtest::MenuScreen());
  std::size_t pauses = 0;
  for (std::size_t p = r.out.find(kPause); p != std::string::npos; p = r.out.find(kPause, p + 1)) {
    ++pauses;
  }
  EXPECT_EQ(pauses, std::size_t{kLines / 20});
}

// A log of many read blocks, mostly plain lines among lines of every other
// kind: what is shown is each line by the line rules, then CR LF, and a pause
// after every twentieth, up to a Q late in it read at a pause; or, once the
// input has ended early, to the end of the log, no reply read any more.
TEST(LogViewer, LongMixedLogAsTheLineRulesSay) {
  const char* kOdd[] = {"\n", "\r", "\n\r", "\t\r\n", "\r\r\n"};
  std::string log;
  std::mt19937 random(7);
  while (log.size() < 600000) {
    std::size_t length = random() % 40 == 0 ? 250 + random() % 20 : random() % 90;
    for (std::size_t k = 0; k < length; ++k) log += static_cast<char>('!' + random() % 90);
    log += random() % 30 == 0 ? kOdd[random() % 5] : "\r\n";
  }
  std::vector<std::string> lines = orvtest::ModelLines(log);
  const std::size_t pages = lines.size() / 20;
  ASSERT_GT(pages, 200u);
  for (bool quits : {true, false}) {
    SCOPED_TRACE(quits ? "Q late in the log" : "input ended at the third pause");
    std::string replies;
    std::size_t upto = lines.size();
    if (quits) {
      const std::size_t stop = pages - 100;  // the Q comes at this pause
      for (std::size_t k = 1; k < stop; ++k) replies += k % 3 == 0 ? "go on\n" : "\n";
      replies += "q\nQ\n";
      upto = stop * 20;
    } else {
      replies = "\n\n";
    }
    std::string shown;
    for (std::size_t k = 0; k < upto; ++k) {
      shown += lines[k] + "\r\n";
      if ((k + 1) % 20 == 0) shown += kPause;
    }
    GameTree tree;
    tree.Write(kLog, log);
    orvtest::RunResult r = tree.Run({}, "V\n" + replies);
    EXPECT_EQ(r.code, 0);
    const std::string expected = Transcript(shown);
    EXPECT_TRUE(r.out == expected)
        << "the transcript differs from byte "
        << std::mismatch(r.out.begin(), r.out.end(), expected.begin(), expected.end()).first -
               r.out.begin();
  }
}

// Failures of the file operations are reported in the jobs' own words, or not at
// all, and never left pending for whatever runs next. The jobs are called
// directly here because the menu takes stray errors itself.
TEST(Maintenance, FailuresAreTakenNotLeftPending) {
  struct Case {
    const char* what;
    void (*job)();
    std::string input;
    orvtest::Op op;
    std::string shown;
  } cases[] = {
      {"reset, delete refused", ResetGameData, "YES\n", orvtest::Op::kDelete,
       std::string(kResetPrompt) + "There was no ORVELT.DAT to delete.\r\n"},
      {"viewer, open refused", ViewActivityLog, "", orvtest::Op::kOpenRead,
       "No ORVELT.LOG yet.\r\n"},
      {"viewer, read fails", ViewActivityLog, "", orvtest::Op::kRead, ""},
      {"viewer, close fails", ViewActivityLog, "", orvtest::Op::kClose, Lines(1, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    tree.Write(kDat, "players");
    tree.Write(kLog, Lines(1, 3));
    orvtest::TestSystem sys;
    sys.input = c.input;
    sys.fault = [&](const orvtest::Call& call) { return call.op == c.op ? 5 : 0; };
#ifndef _WIN32
    setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
#endif
    orvtest::UseSystem use(sys);
    GameFolder = kDosOrvelt;
    c.job();
    EXPECT_FALSE(ErrorPending());
    EXPECT_EQ(sys.output, c.shown);
    EXPECT_EQ(tree.Read(kDat), "players");
    EXPECT_EQ(tree.Read(kLog), Lines(1, 3));
  }
}

}  // namespace
