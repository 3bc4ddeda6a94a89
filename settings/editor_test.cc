// End-to-end tests of the settings editor (menu choice C): the walk as piped
// input shows it, the answers it takes and refuses, the file it writes, and
// the saves it must not make.
#include "settings/editor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/game_tree.h"
#include "tests/test_data.h"

namespace {

using orvtest::Call;
using orvtest::Crlf;
using orvtest::GameTree;
using orvtest::HandMadeCfg;
using orvtest::kCfg;
using orvtest::NamesSettingsFile;
using orvtest::Op;
using orvtest::TestSystem;

// Choice I with Enter at the folder prompt, in a tree without 3RDPARTY.DAT.
std::string InstallScreen() {
  const std::string lord(orvtest::kDosLord);
  return "Your LORD folder [" + lord +
         "]: " + Crlf("Cannot read " + lord + "3RDPARTY.DAT - is " + lord + " your LORD folder?\n");
}

// The editor's questions in order, with the defaults they show when every
// setting holds its default value.
constexpr const char* kQuestions[] = {
    "TIMEOUTSECS (60-3600) [180]: ",
    "MAXGOLD (0-2000000000) [2000000000]: ",
    "MAXGEMS (0-2000000000) [30000]: ",
    "MAXFIGHTS (0-30000) [200]: ",
    "MAXPFIGHTS (0-30000) [20]: ",
    "FIGHTSOUTDAY (0-30000) [40]: ",
    "MAXTRANSFER (1-2000000000) [2000000000]: ",
    "TABLEMAXSTAKE (1-2000000000) [1000000]: ",
    "BONESMAXSTAKE (1-2000000000) [250000]: ",
    "FORGEBASECOST (0-100000000) [2500]: ",
    "FORGEPERDAY (0-100) [5]: ",
    "HEALCOSTPERHP (0-100000) [4]: ",
    "WELLCOST (0-100000000) [25]: ",
    "WISHGOLD (0-100000000) [5000]: ",
    "WISHGEMS (0-1000) [10]: ",
    "JOUSTPRIZE (0-100000000) [750]: ",
    "COFFINGOLD (0-100000000) [120]: ",
    "DESCENTSPERDAY (0-100) [10]: ",
    "RIDDLESPERDAY (0-10) [1]: ",
    "JOUSTSPERDAY (0-10) [1]: ",
    "WELLSPERDAY (0-10) [1]: ",
    "BLESSPERDAY (0-10) [1]: ",
    "ALEPERDAY (0-10) [1]: ",
    "SOLAR (place on?) [Y]: ",
    "FORGE (place on?) [Y]: ",
    "COUNTINGHOUSE (place on?) [Y]: ",
    "TAVERN (place on?) [Y]: ",
    "CHAPEL (place on?) [Y]: ",
    "LISTS (place on?) [Y]: ",
    "WELL (place on?) [Y]: ",
    "CATACOMBS (place on?) [Y]: ",
    "RANKINGS (place on?) [Y]: ",
    "NEWS (place on?) [Y]: ",
};

std::string NameOf(const std::string& question) { return question.substr(0, question.find(' ')); }

using ByName = std::map<std::string, std::string>;

// One walk as piped input shows it: the opening lines, every question (each
// refused answer adds the retry line and the same question again) and the
// outcome line. `shown` gives the defaults that differ from kQuestions.
std::string Walk(const ByName& shown, const std::map<std::string, int>& refused,
                 const std::string& outcome) {
  std::string out = Crlf("\nPress Enter to keep a value.  Yes/no settings take Y or N.\n");
  for (std::string q : kQuestions) {
    std::string name = NameOf(q);
    if (shown.count(name)) q = q.substr(0, q.find('[')) + "[" + shown.at(name) + "]: ";
    out += q;
    if (refused.count(name)) {
      for (int i = 0; i < refused.at(name); ++i) out += Crlf("  That won't do - try again.\n") + q;
    }
  }
  return out + Crlf(outcome + "\n");
}

// What the operator types for one walk: the given lines for some settings,
// Enter for the rest.
std::string Answers(const std::map<std::string, std::vector<std::string>>& typed) {
  std::string in;
  for (std::string q : kQuestions) {
    auto it = typed.find(NameOf(q));
    if (it == typed.end()) {
      in += "\n";
    } else {
      for (const std::string& line : it->second) in += line + "\n";
    }
  }
  return in;
}

// The defaults file with the value texts of some settings changed.
std::string CfgWith(const ByName& values) {
  std::string cfg = orvtest::DefaultCfg();
  for (const auto& [name, value] : values) {
    std::size_t at = cfg.find("\n" + name + " = ") + 1;
    std::size_t end = cfg.find('\r', at);
    cfg.replace(at, end - at, name + " = " + value);
  }
  return cfg;
}

// The defaults the walk shows for the hand-made file, and the file a save of it gives.
const ByName kHandShown = {{"TIMEOUTSECS", "240"},
                           {"MAXGOLD", "12345"},
                           {"MAXGEMS", "500"},
                           {"SOLAR", "N"},
                           {"NEWS", "N"}};
const ByName kHandSaved = {{"TIMEOUTSECS", "240"},
                           {"MAXGOLD", "12345"},
                           {"MAXGEMS", "500"},
                           {"SOLAR", "no"},
                           {"NEWS", "no"}};

TEST(Editor, OutOfRangeIsAskedAgainAndTheRestKept) {
  // An idle time out of range, a re-ask with the same default, NEWS turned
  // off, the rest kept; no ORVELT.CFG before, so the walk starts from the
  // defaults. The choice is typed in lower case with blanks around it.
  GameTree tree;
  orvtest::RunResult r =
      tree.Run({}, " c \n" + Answers({{"TIMEOUTSECS", {"30", "300"}}, {"NEWS", {"n"}}}));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, orvtest::MenuScreen() + Walk({}, {{"TIMEOUTSECS", 1}}, "Saved ORVELT.CFG.") +
                       orvtest::MenuScreen());
  EXPECT_EQ(tree.Read(kCfg), CfgWith({{"TIMEOUTSECS", "300"}, {"NEWS", "no"}}));
}

TEST(Editor, EnterEverywhereKeepsValuesAndRewritesTheFile) {
  GameTree tree;
  tree.Write(kCfg, HandMadeCfg());
  orvtest::RunResult r = tree.Run({}, "C\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, orvtest::MenuScreen() + Walk(kHandShown, {}, "Saved ORVELT.CFG.") +
                       orvtest::MenuScreen());
  EXPECT_EQ(tree.Read(kCfg), CfgWith(kHandSaved));
}

TEST(Editor, AnswersTakenAndRefused) {
  struct Case {
    std::string name;
    std::string typed;
    bool taken;
    std::string saved;  // the value text in the file written
  } cases[] = {
      // Switches start off when the answer should turn them on, on otherwise.
      {"SOLAR", "y", true, "yes"},
      {"SOLAR", "yes", true, "yes"},
      {"SOLAR", "Yes", true, "yes"},
      {"SOLAR", "  YES\t", true, "yes"},
      {"NEWS", "NO", true, "no"},
      {"NEWS", " no ", true, "no"},
      {"NEWS", "n", true, "no"},
      {"SOLAR", "ON", false, "no"},
      {"NEWS", "OFF", false, "yes"},
      {"SOLAR", "1", false, "no"},
      {"NEWS", "0", false, "yes"},
      {"SOLAR", "TRUE", false, "no"},
      {"SOLAR", "YE", false, "no"},
      {"NEWS", "NOPE", false, "yes"},
      {"SOLAR", "Y ES", false, "no"},
      // Numbers are taken within their range, in any form of the number rules.
      {"TIMEOUTSECS", "60", true, "60"},
      {"TIMEOUTSECS", "3600", true, "3600"},
      {"TIMEOUTSECS", "+300", true, "300"},
      {"TIMEOUTSECS", "$12C", true, "300"},
      {"TIMEOUTSECS", "0x12c", true, "300"},
      {"TIMEOUTSECS", "59", false, "180"},
      {"TIMEOUTSECS", "3601", false, "180"},
      {"TIMEOUTSECS", "1 000", false, "180"},
      {"TIMEOUTSECS", "abc", false, "180"},
      {"TIMEOUTSECS", "-180", false, "180"},
      {"TIMEOUTSECS", "180.0", false, "180"},
      {"MAXGOLD", "2000000000", true, "2000000000"},
      {"MAXGOLD", "2000000001", false, "2000000000"},
      {"MAXGOLD", "99999999999", false, "2000000000"},
      {"MAXGOLD", "0", true, "0"},
      {"MAXTRANSFER", "0", false, "2000000000"},
  };
  GameTree tree;
  for (const Case& c : cases) {
    bool on_first = c.name == "SOLAR" || c.name == "NEWS";
    bool start_off = on_first && (c.saved == "yes") == c.taken;
    tree.Write(kCfg, start_off ? CfgWith({{c.name, "no"}}) : CfgWith({}));
    ByName shown;
    if (start_off) shown[c.name] = "N";
    std::vector<std::string> typed{c.typed};
    if (!c.taken) typed.push_back("");  // Enter at the second asking keeps the value

    TestSystem sys;
    sys.input = "C\n" + Answers({{c.name, typed}});
    EXPECT_EQ(tree.RunInProcess(sys, {}), 0);
    std::map<std::string, int> refused;
    if (!c.taken) refused[c.name] = 1;
    EXPECT_EQ(sys.output, orvtest::MenuScreen() + Walk(shown, refused, "Saved ORVELT.CFG.") +
                              orvtest::MenuScreen())
        << c.name << " " << c.typed;
    EXPECT_EQ(tree.Read(kCfg), CfgWith({{c.name, c.saved}})) << c.name << " " << c.typed;
  }
}

TEST(Editor, FailedSaveKeepsTheAnswersForTheNextWalk) {
  GameTree tree;
  tree.Write(kCfg, HandMadeCfg());
  tree.SetReadOnly(kCfg);
  orvtest::RunResult r =
      tree.Run({}, "C\n" + Answers({{"TIMEOUTSECS", {"300"}}, {"NEWS", {"y"}}}) + "C\n");
  EXPECT_EQ(r.code, 0);
  ByName second = kHandShown;
  second["TIMEOUTSECS"] = "300";
  second["NEWS"] = "Y";
  EXPECT_EQ(r.out, orvtest::MenuScreen() + Walk(kHandShown, {}, "Could not write ORVELT.CFG!") +
                       orvtest::MenuScreen() + Walk(second, {}, "Could not write ORVELT.CFG!") +
                       orvtest::MenuScreen());
  EXPECT_EQ(tree.Read(kCfg), HandMadeCfg());
}

TEST(Editor, FileFoundUnreadableAtStartIsNotReplaced) {
  // The start-up load fails part way on a valid file, so SetupSettings falls
  // back to the defaults; saving them would throw the operator's file away.
  // A later load that reads the file (choice I) lifts the guard.
  for (Op op : {Op::kOpenRead, Op::kRead}) {
    GameTree tree;
    tree.Write(kCfg, HandMadeCfg());
    TestSystem sys;
    bool failed = false;
    sys.fault = [&](const Call& c) {
      if (failed || c.op != op || !NamesSettingsFile(c)) return 0;
      failed = true;
      return 5;
    };
    sys.input = "C\n" + Answers({{"TIMEOUTSECS", {"300"}}}) + "C\n" + Answers({}) + "I\n\nC\n";
    EXPECT_EQ(tree.RunInProcess(sys, {}), 0);
    ByName second = {{"TIMEOUTSECS", "300"}};
    EXPECT_EQ(sys.output, orvtest::MenuScreen() + Walk({}, {}, "Could not write ORVELT.CFG!") +
                              orvtest::MenuScreen() +
                              Walk(second, {}, "Could not write ORVELT.CFG!") +
                              orvtest::MenuScreen() + InstallScreen() + orvtest::MenuScreen() +
                              Walk(kHandShown, {}, "Saved ORVELT.CFG.") + orvtest::MenuScreen())
        << orvtest::OpName(op);
    EXPECT_EQ(tree.Read(kCfg), CfgWith(kHandSaved)) << orvtest::OpName(op);
  }
}

TEST(Editor, FileFoundUnreadableByChoiceIIsNotReplaced) {
  // Start-up reads the file; choice I's reload can't, and leaves the
  // defaults in SetupSettings. The walk after it shows them but may not save.
  GameTree tree;
  tree.Write(kCfg, HandMadeCfg());
  TestSystem sys;
  int opens = 0;
  sys.fault = [&](const Call& c) {
    return c.op == Op::kOpenRead && NamesSettingsFile(c) && ++opens > 1 ? 5 : 0;
  };
  sys.input = "I\n\nC\n";
  EXPECT_EQ(tree.RunInProcess(sys, {}), 0);
  EXPECT_EQ(sys.output, orvtest::MenuScreen() + InstallScreen() + orvtest::MenuScreen() +
                            Walk({}, {}, "Could not write ORVELT.CFG!") + orvtest::MenuScreen());
  EXPECT_EQ(tree.Read(kCfg), HandMadeCfg());
}

}  // namespace
