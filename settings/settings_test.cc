// Unit tests of the settings catalogue and record, the writer and the reader,
// on real files in a temporary folder and through a failing file layer.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/module_strings.h"
#include "tests/game_tree.h"
#include "tests/test_data.h"
#include "textio/numbers.h"
#include "textio/textfile.h"

namespace {

using orvtest::GameTree;
using orvtest::Op;
using orvtest::TestSystem;
using orvtest::UseSystem;
// What SaveSettings must write for a default record, byte for byte. Tests that need a variant edit
// a std::string copy, so one test's changes cannot reach another's expectation.
const std::string& kDefaultFile = orvtest::DefaultCfg();

// The catalogue row by row, with the defaults, written out independently.
struct Row {
  // Spelled as LoadSettings looks a key up: upper case, compared whole.
  const char* name;
  bool is_switch;
  std::int32_t min;
  std::int32_t max;
  std::int32_t def;
};
// Order matters: kRows[i - 1] stands for setting i. The 23 numbers come first (1 to 23) and the 10
// switches follow (24 to 33), which is also how the record splits its two arrays. So NEWS, the
// last row, is index 33 and lands in switches[33 - 24], which is switches[9]. A row moved or added
// here shifts the fixed indices used in the tests below.
const Row kRows[] = {
    {"TIMEOUTSECS", false, 60, 3600, 180},
    {"MAXGOLD", false, 0, 2000000000, 2000000000},
    {"MAXGEMS", false, 0, 2000000000, 30000},
    {"MAXFIGHTS", false, 0, 30000, 200},
    {"MAXPFIGHTS", false, 0, 30000, 20},
    {"FIGHTSOUTDAY", false, 0, 30000, 40},
    {"MAXTRANSFER", false, 1, 2000000000, 2000000000},
    {"TABLEMAXSTAKE", false, 1, 2000000000, 1000000},
    {"BONESMAXSTAKE", false, 1, 2000000000, 250000},
    {"FORGEBASECOST", false, 0, 100000000, 2500},
    {"FORGEPERDAY", false, 0, 100, 5},
    {"HEALCOSTPERHP", false, 0, 100000, 4},
    {"WELLCOST", false, 0, 100000000, 25},
    {"WISHGOLD", false, 0, 100000000, 5000},
    {"WISHGEMS", false, 0, 1000, 10},
    {"JOUSTPRIZE", false, 0, 100000000, 750},
    {"COFFINGOLD", false, 0, 100000000, 120},
    {"DESCENTSPERDAY", false, 0, 100, 10},
    {"RIDDLESPERDAY", false, 0, 10, 1},
    {"JOUSTSPERDAY", false, 0, 10, 1},
    {"WELLSPERDAY", false, 0, 10, 1},
    {"BLESSPERDAY", false, 0, 10, 1},
    {"ALEPERDAY", false, 0, 10, 1},
    {"SOLAR", true, 0, 1, 1},
    {"FORGE", true, 0, 1, 1},
    {"COUNTINGHOUSE", true, 0, 1, 1},
    {"TAVERN", true, 0, 1, 1},
    {"CHAPEL", true, 0, 1, 1},
    {"LISTS", true, 0, 1, 1},
    {"WELL", true, 0, 1, 1},
    {"CATACOMBS", true, 0, 1, 1},
    {"RANKINGS", true, 0, 1, 1},
    {"NEWS", true, 0, 1, 1},
};

// Turns a name into the 1-based index that GetSetting and PutSetting take. An unknown name is
// recorded as a test failure and gives 0, an index outside the catalogue; callers that subtract 1
// to reach into a vector need a name that stands in kRows.
int IndexOf(const std::string& name) {
  for (int i = 1; i <= 33; ++i) {
    if (name == kRows[i - 1].name) return i;
  }
  ADD_FAILURE() << "no setting " << name;
  return 0;
}

// A record holding garbage in every byte, so that nothing passes by luck.
Settings Garbage() {
  Settings s;
  // Filling byte by byte works because Settings is two plain arrays. Each number becomes
  // 0xA5A5A5A5, a negative value below every minimum, so a number that was not set cannot be
  // mistaken for a default. A switch byte becomes 0xA5, which GetSetting reads as 1.
  std::memset(&s, 0xA5, sizeof s);
  return s;
}

// The values of a record, index 1 to 33, as GetSetting gives them.
std::vector<std::int32_t> Values(const Settings& s) {
  std::vector<std::int32_t> v;
  // Goes through the accessor rather than the arrays, so the result has one entry per catalogue
  // row, in the order of kRows, and can be compared directly with what DefaultsWith returns.
  for (int i = 1; i <= 33; ++i) v.push_back(GetSetting(s, i));
  return v;
}

// The default values with some of them changed, by name.
std::vector<std::int32_t> DefaultsWith(const std::map<std::string, std::int32_t>& changes = {}) {
  std::vector<std::int32_t> v;
  for (const Row& r : kRows) v.push_back(r.def);
  // Names are turned into positions by IndexOf, so an expectation lists just the settings that
  // differ. For example {"NEWS", 0} sets v[33 - 1] to 0 and leaves the other 32 at their defaults.
  for (const auto& [name, value] : changes) v[IndexOf(name) - 1] = value;
  return v;
}

// The 33 setting lines with the default values, CR LF after each; a name in
// `changes` gets the given line text instead, or no line when that is empty.
std::string SettingLines(const std::map<std::string, std::string>& changes = {}) {
  std::string out;
  for (const Row& r : kRows) {
    // The lookup runs from the rows to the changes, so a name in `changes` that matches no row has
    // no effect and the default line stays. The replacement text is not checked: it may be a
    // comment, a faulty line or a line of another setting.
    auto it = changes.find(r.name);
    if (it != changes.end()) {
      if (!it->second.empty()) out += it->second + "\r\n";
      continue;
    }
    out += std::string(r.name) + " = " +
           (r.is_switch ? (r.def ? "yes" : "no") : std::to_string(r.def)) + "\r\n";
  }
  return out;
}

struct Loaded {
  bool ok = false;
  std::vector<std::int32_t> values;
  std::string error;  // LastError afterwards
  LoadProblem problem = LoadProblem::kNone;
  LoadReport report;
  bool pending = false;  // an error left pending
};

// LoadSettings of a file holding `bytes`, into a record of garbage.
Loaded LoadBytes(const GameTree& tree, const std::string& bytes) {
  tree.Write("ORVELT.CFG", bytes);
  Settings s = Garbage();
  LastError = "(untouched)";
  Loaded r;
  LoadReport report;
  report.problem = LoadProblem::kUnreadable;  // must be set on every path
  r.ok = LoadSettings(tree.Host("ORVELT.CFG"), s, &report);
  r.problem = report.problem;
  r.report = report;
  r.values = Values(s);
  r.error = LastError.str();
  r.pending = ErrorPending();
  DropError();
  return r;
}

// ---------------------------------------------------------------- catalogue

TEST(Catalogue, NamesKindsAndRangesOfEveryRow) {
  // Stops the test here on a wrong count, since the loop below uses fixed indices up to 33.
  ASSERT_EQ(SettingCount(), 33);
  for (int i = 1; i <= 33; ++i) {
    const Row& r = kRows[i - 1];
    SCOPED_TRACE(r.name);
    // The table and the accessors are checked side by side: the table is indexed from 0, the
    // accessors from 1, and an offset slip in one of them shows up as the name of a neighbouring
    // row.
    EXPECT_STREQ(SettingsCatalogue[i - 1].name, r.name);
    EXPECT_STREQ(SettingName(i), r.name);
    EXPECT_EQ(SettingsCatalogue[i - 1].kind,
              r.is_switch ? SettingKind::Switch : SettingKind::Number);
    EXPECT_EQ(static_cast<int>(SettingsCatalogue[i - 1].kind), r.is_switch ? 1 : 0);
    EXPECT_EQ(SettingIsSwitch(i), r.is_switch);
    EXPECT_EQ(SettingMin(i), r.min);
    EXPECT_EQ(SettingMax(i), r.max);
    EXPECT_EQ(SettingsCatalogue[i - 1].minimum, r.min);
    EXPECT_EQ(SettingsCatalogue[i - 1].maximum, r.max);
  }
  EXPECT_EQ(sizeof(SettingKind), 1u);
}

// The reader depends on both properties. LoadSettings turns the key of a line into upper case and
// then compares it whole, so a catalogue name with a lower-case letter could not be matched. With
// two equal names FindSetting would stop at the first, and the second would be reported as missing
// from every file.
TEST(Catalogue, NamesAreUpperCaseLettersOnlyAndDistinct) {
  for (int i = 1; i <= 33; ++i) {
    std::string name = SettingName(i);
    EXPECT_GE(name.size(), 1u);
    EXPECT_LE(name.size(), 16u);
    for (char c : name) EXPECT_TRUE(c >= 'A' && c <= 'Z') << name;
    // Comparing each name with those before it covers every pair once.
    for (int j = 1; j < i; ++j) EXPECT_NE(name, SettingName(j));
  }
}

TEST(Record, SetDefaultsGivesTheDefaultColumnWhateverItHeld) {
  Settings s = Garbage();
  SetDefaults(s);
  EXPECT_EQ(Values(s), DefaultsWith());
  // Reading the bytes is needed here: the 0xA5 left by Garbage also reads as 1 through GetSetting,
  // so the comparison above cannot tell a switch that was set from one that was skipped.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.switches[i], 1);  // the byte itself, not only GetSetting
  for (int i = 0; i < 23; ++i) EXPECT_EQ(s.numbers[i], kRows[i].def);
}

TEST(Record, SwitchesStoreZeroOrOne) {
  Settings s;
  SetDefaults(s);
  int news = IndexOf("NEWS");
  // Any value other than 0 counts as on, negative ones included. The switch is put back to 0 in
  // each round, so that a 1 left by the round before cannot pass for the new one.
  for (std::int32_t v : {5, 1, -1, 2000000000, INT32_MIN}) {
    PutSetting(s, news, 0);
    EXPECT_EQ(GetSetting(s, news), 0);
    PutSetting(s, news, v);
    EXPECT_EQ(GetSetting(s, news), 1) << v;
    EXPECT_EQ(s.switches[9], 1) << v;
  }
  PutSetting(s, news, 0);
  EXPECT_EQ(s.switches[9], 0);
  // A switch byte other than 0 or 1 (never stored, but a record is plain
  // memory) still reads as 1.
  s.switches[0] = 7;
  // Index 24 is the first switch, switches[0], so this reads the byte just changed.
  EXPECT_EQ(GetSetting(s, 24), 1);
}

// PutSetting takes a number as it comes, even -7 for a setting whose minimum is 60. Keeping values
// in range is the caller's work: LoadSettings compares with SettingMin and SettingMax before it
// stores.
TEST(Record, NumbersStoreAnyValueWithoutARangeCheck) {
  Settings s;
  SetDefaults(s);
  PutSetting(s, 1, 0);
  EXPECT_EQ(GetSetting(s, 1), 0);
  PutSetting(s, 1, -7);
  EXPECT_EQ(GetSetting(s, 1), -7);
  // Index 23 is the last number and 24 the first switch, so this pair checks the border between
  // the two arrays.
  PutSetting(s, 23, INT32_MAX);
  EXPECT_EQ(GetSetting(s, 23), INT32_MAX);
  EXPECT_EQ(GetSetting(s, 24), 1);  // the neighbour is untouched
}

TEST(Record, IndicesOutsideTheCatalogue) {
  Settings s = Garbage();
  SetDefaults(s);
  Settings before = s;
  // 0 and 34 lie just outside the two ends, the other two far outside. Reading there gives 0 and
  // writing does nothing, which is what makes the 0 of a failed name lookup harmless to these two
  // accessors.
  for (int i : {0, 34, -1, 1000}) {
    EXPECT_EQ(GetSetting(s, i), 0);
    PutSetting(s, i, 99);
    // Compares the record as memory, so a stray write into either array would show whichever
    // setting it hit.
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << i;
  }
}

TEST(Record, NumberText) {
  EXPECT_EQ(NumberText(2000000000).str(), "2000000000");
  EXPECT_EQ(NumberText(0).str(), "0");
  EXPECT_EQ(NumberText(-5).str(), "-5");
  // The lowest 32-bit value is the edge case, because its positive counterpart, 2147483648, does
  // not fit in 32 bits.
  EXPECT_EQ(NumberText(INT32_MIN).str(), "-2147483648");
}

// ------------------------------------------------------------------- writer

TEST(Writer, DefaultFileExactly) {
  GameTree tree;
  Settings s = Garbage();
  SetDefaults(s);
  ASSERT_TRUE(SaveSettings(tree.Host("ORVELT.CFG"), s));
  EXPECT_FALSE(ErrorPending());
  std::string bytes = tree.Read("ORVELT.CFG");
  EXPECT_EQ(bytes, kDefaultFile);
  // 48 lines, every one ending in CR LF, no tabs, no blanks at the ends.
  int lines = 0;
  std::size_t start = 0;
  // Each round takes the text up to the next CR LF and moves `start` past it. Text after the last
  // CR LF is not counted as a line, and `start` then stops short of the file's size; the check
  // after the loop catches that.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = bytes.substr(start, end - start);
    EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << line;
    if (!line.empty()) {
      EXPECT_NE(line.back(), ' ') << line;
      EXPECT_NE(line.front(), ' ') << line;
    }
    ++lines;
  }
  EXPECT_EQ(lines, 48);
  EXPECT_EQ(start, bytes.size());
  // No temporary file is left beside it.
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "ORVELT.CFG"}));
}

TEST(Writer, SwitchesAsLowerCaseYesNoAndValuesAsStored) {
  GameTree tree;
  Settings s;
  SetDefaults(s);
  PutSetting(s, IndexOf("SOLAR"), 0);
  PutSetting(s, IndexOf("NEWS"), 0);
  PutSetting(s, IndexOf("MAXGOLD"), 0);
  PutSetting(s, IndexOf("TIMEOUTSECS"), -3);  // out of range: written all the same
  PutSetting(s, IndexOf("ALEPERDAY"), INT32_MIN);
  ASSERT_TRUE(SaveSettings(tree.Host("ORVELT.CFG"), s));
  std::string expected = kDefaultFile;
  auto change = [&](const std::string& from, const std::string& to) {
    // Matching the CR LF on both sides finds whole lines only, so "ALEPERDAY = 1" could not match
    // the start of a line with a longer number. The replacement begins at + 2 to keep the first CR
    // LF. A failed ASSERT leaves just this lambda; the comparison of the file at the end then
    // fails too.
    std::size_t at = expected.find("\r\n" + from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at + 2, from.size(), to);
  };
  change("SOLAR = yes", "SOLAR = no");
  change("NEWS = yes", "NEWS = no");
  change("MAXGOLD = 2000000000", "MAXGOLD = 0");
  change("TIMEOUTSECS = 180", "TIMEOUTSECS = -3");
  change("ALEPERDAY = 1", "ALEPERDAY = -2147483648");
  EXPECT_EQ(tree.Read("ORVELT.CFG"), expected);
}

TEST(Writer, ReplacesAnExistingFileWhole) {
  GameTree tree;
  // The old file holds a long line, a comment and a valid setting. None of it may survive: saving
  // does not merge with the file, so an operator's own comments and values are replaced along with
  // the rest.
  tree.Write("ORVELT.CFG", std::string(5000, 'x') + "\r\n; my own comment\r\nMAXGOLD = 5\r\n");
  Settings s;
  SetDefaults(s);
  ASSERT_TRUE(SaveSettings(tree.Host("ORVELT.CFG"), s));
  EXPECT_EQ(tree.Read("ORVELT.CFG"), kDefaultFile);
}

TEST(Writer, FailsWhenTheFolderIsMissing) {
  GameTree tree;
  Settings s;
  SetDefaults(s);
  EXPECT_FALSE(SaveSettings(tree.Host("NOFOLDER/ORVELT.CFG"), s));
  // A failed save reports itself through its result alone and leaves no error pending. One left
  // behind would make the next save fail, as APendingErrorMakesItFailAndIsTaken shows.
  EXPECT_FALSE(ErrorPending());
  EXPECT_FALSE(tree.Exists("NOFOLDER"));
}

TEST(Writer, FailsOnAReadOnlyFileAndLeavesIt) {
  GameTree tree;
  tree.Write("ORVELT.CFG", "old\r\n");
  tree.SetReadOnly("ORVELT.CFG");
  Settings s;
  SetDefaults(s);
  EXPECT_FALSE(SaveSettings(tree.Host("ORVELT.CFG"), s));
  EXPECT_FALSE(ErrorPending());
  EXPECT_EQ(tree.Read("ORVELT.CFG"), "old\r\n");
  // The folder listing is compared as well, since a save given up half way must not leave a second
  // file next to the old one.
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "ORVELT.CFG"}));
}

TEST(Writer, FailsWhenAnyStepOfTheFileFailsAndKeepsTheOldFile) {
  // Five steps with three error codes make 15 runs, each in a tree of its own, so that no run sees
  // what another left. Whichever step fails, and with whatever code, the outcome must be the same:
  // false, no pending error, the old bytes and no extra file.
  for (Op op : {Op::kCreate, Op::kWrite, Op::kSync, Op::kClose, Op::kCommit}) {
    for (int code : {EIO, ENOSPC, int{platform::kErrShortWrite}}) {
      GameTree tree;
      tree.Write("ORVELT.CFG", "old\r\n");
      TestSystem sys;
      // A result of 0 lets the call go ahead; any other value is the error it fails with.
      sys.fault = [&](const orvtest::Call& c) { return c.op == op ? code : 0; };
      UseSystem use(sys);
      Settings s;
      SetDefaults(s);
      EXPECT_FALSE(SaveSettings(tree.Host("ORVELT.CFG"), s)) << orvtest::OpName(op) << " " << code;
      EXPECT_FALSE(ErrorPending());
      EXPECT_EQ(tree.Read("ORVELT.CFG"), "old\r\n") << orvtest::OpName(op);
      EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "ORVELT.CFG"}))
          << orvtest::OpName(op);
    }
  }
}

TEST(Writer, APendingErrorMakesItFailAndIsTaken) {
  GameTree tree;
  Settings s;
  SetDefaults(s);
  // An error pending from earlier work counts against the save: it returns false and no file
  // appears. The error is taken on the way, so a caller who wants it must take it before saving.
  SetError(EIO);
  EXPECT_FALSE(SaveSettings(tree.Host("ORVELT.CFG"), s));
  EXPECT_FALSE(ErrorPending());
  EXPECT_FALSE(tree.Exists("ORVELT.CFG"));
}

// A file that another program changes after it was read, before it is
// replaced, is read again, and the save goes by what it holds then: here it
// fails the check, so that one is kept. The check's message is not the
// caller's: LastError stays.
TEST(Writer, KeepingReadsAgainAFileChangedBeforeItIsReplaced) {
  GameTree tree;
  tree.Write("ORVELT.CFG", kDefaultFile);
  TestSystem sys;
  bool changed = false;
  sys.fault = [&](const orvtest::Call& c) {
    if (!changed && c.op == Op::kCreate && c.name.find("ORVELT.CFG") != std::string::npos) {
      changed = true;
      tree.Write("ORVELT.CFG", "changed by hand\r\n");
    }
    return 0;
  };
  UseSystem use(sys);
  Settings s;
  SetDefaults(s);
  PutSetting(s, IndexOf("MAXGOLD"), 0);
  LastError = "(untouched)";
  KeptCopy kept = KeptCopy::kNone;
  EXPECT_TRUE(SaveSettingsKeeping(tree.Host("ORVELT.CFG"), s, tree.Host("ORVELT.BAK"), &kept));
  EXPECT_TRUE(changed);
  EXPECT_EQ(kept, KeptCopy::kKept);
  EXPECT_EQ(tree.Read("ORVELT.BAK"), "changed by hand\r\n");
  std::string expected = kDefaultFile;
  expected.replace(expected.find("MAXGOLD = 2000000000"), 20, "MAXGOLD = 0");
  EXPECT_EQ(tree.Read("ORVELT.CFG"), expected);
  EXPECT_EQ(LastError.str(), "(untouched)");
  EXPECT_FALSE(ErrorPending());
}

// A file that cannot be replaced gets no copy: the new file is made first.
TEST(Writer, KeepingMakesNoCopyOfAFileItCannotReplace) {
  GameTree tree;
  tree.Write("ORVELT.CFG", "rubbish\r\n");
  tree.SetReadOnly("ORVELT.CFG");
  Settings s;
  SetDefaults(s);
  KeptCopy kept = KeptCopy::kKept;
  EXPECT_FALSE(SaveSettingsKeeping(tree.Host("ORVELT.CFG"), s, tree.Host("ORVELT.BAK"), &kept));
  EXPECT_EQ(kept, KeptCopy::kNone);
  EXPECT_EQ(tree.Read("ORVELT.CFG"), "rubbish\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "ORVELT.CFG"}));
  EXPECT_FALSE(ErrorPending());
}

// ------------------------------------------------------- write, then read

TEST(RoundTrip, ManyGeneratedRecords) {
  GameTree tree;
  // The seed is fixed and the output of this generator is laid down by the C++ standard, so every
  // run tests the same sequence of records and a failure can be repeated.
  std::mt19937 rng(20261216);
  // Every save is made durable (fsync), so the count is kept modest.
  for (int n = 0; n < 200; ++n) {
    Settings s = Garbage();
    SetDefaults(s);
    for (int i = 1; i <= 33; ++i) {
      std::int32_t lo = SettingMin(i), hi = SettingMax(i);
      std::int32_t v;
      // Picks the lowest value, the highest, one close to the lowest, or, in two cases of five,
      // one from the whole range. A plain random pick would hardly ever hit the ends of a range
      // such as 0 to 2000000000, where a wrong comparison shows.
      switch (rng() % 5) {
        case 0: v = lo; break;
        case 1: v = hi; break;
        case 2:
          // An offset of 0 to 10, reduced to the size of the range. TIMEOUTSECS, starting at 60,
          // gets 60 to 70; a switch, with a range of two values, gets 0 or 1.
          v = static_cast<std::int32_t>(lo +
                                        static_cast<std::int64_t>(rng() % 11) % (hi - lo + 1LL));
          break;
        default:
          // Adding 1LL makes the size of the range a 64-bit value, and both ends can be drawn: for
          // 0 to 2000000000 the divisor is 2000000001, which leaves remainders 0 to 2000000000.
          v = static_cast<std::int32_t>(lo + static_cast<std::int64_t>(rng() % (hi - lo + 1LL)));
          break;
      }
      PutSetting(s, i, v);
    }
    ASSERT_TRUE(SaveSettings(tree.Host("ORVELT.CFG"), s));
    std::string bytes = tree.Read("ORVELT.CFG");
    // LoadBytes writes the same bytes again and reads them into a record of garbage, so the values
    // compared next can come only from the file and not from `s`.
    Loaded r = LoadBytes(tree, bytes);
    ASSERT_TRUE(r.ok) << r.error << "\n" << bytes;
    ASSERT_EQ(r.values, Values(s)) << bytes;
    EXPECT_EQ(r.error, "(untouched)");  // a successful read leaves LastError
    EXPECT_EQ(r.problem, LoadProblem::kNone);
    // The second save is made in one round of ten, 20 in all.
    if (n % 10 != 0) continue;
    // Written again, the file is the same byte for byte.
    Settings back;
    SetDefaults(back);
    // The record is rebuilt from what the reader returned. Equal bytes after saving it show that
    // writing and reading lose nothing in either direction.
    for (int i = 1; i <= 33; ++i) PutSetting(back, i, r.values[i - 1]);
    ASSERT_TRUE(SaveSettings(tree.Host("ORVELT.CFG"), back));
    ASSERT_EQ(tree.Read("ORVELT.CFG"), bytes);
  }
}

TEST(RoundTrip, DefaultFileReadsBackAsTheDefaults) {
  GameTree tree;
  Loaded r = LoadBytes(tree, kDefaultFile);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.values, DefaultsWith());
  EXPECT_EQ(r.problem, LoadProblem::kNone);
  EXPECT_FALSE(r.pending);
}

// ------------------------------------------------------------------- reader

// What a valid file that also holds `line` gives, `line` standing after the
// 33 default lines (so it wins as the last line of its setting).
struct LineCase {
  // A std::string and not a C string, because some cases hold a NUL. Those give their length:
  // "\0MAXGEMS = 8" is one NUL and 11 characters, so 12.
  std::string line;
  bool ok;
  std::map<std::string, std::int32_t> changed;  // on true: the values that differ from the defaults
  std::string error;                            // on false: LastError
};

TEST(Reader, OneLineAfterAValidFile) {
  const std::string range60 = "ORVELT.CFG: TIMEOUTSECS must be a number from 60 to 3600.";
  const std::string news = "ORVELT.CFG: NEWS must be yes or no.";
  const std::string gold = "ORVELT.CFG: MAXGOLD must be a number from 0 to 2000000000.";
  const LineCase cases[] = {
      // Spacing and case.
      {"maxgold=5000", true, {{"MAXGOLD", 5000}}, ""},
      {"   MaxGold   =   5000   ", true, {{"MAXGOLD", 5000}}, ""},
      {"\tMAXGEMS\t=\t77\t", true, {{"MAXGEMS", 77}}, ""},
      {"\t \tmaxgems \t= \t77", true, {{"MAXGEMS", 77}}, ""},
      {"News = Off", true, {{"NEWS", 0}}, ""},
      {std::string("MAXGEMS = 8") + '\x01' + '\x1f',
       true,
       {{"MAXGEMS", 8}},
       ""},  // codes 0..32 are blanks
      {std::string("\0MAXGEMS = 8", 12), true, {{"MAXGEMS", 8}}, ""},
      // Switch words.
      {"NEWS = no", true, {{"NEWS", 0}}, ""},
      {"NEWS = NO", true, {{"NEWS", 0}}, ""},
      {"NEWS = oFf", true, {{"NEWS", 0}}, ""},
      {"NEWS = 0", true, {{"NEWS", 0}}, ""},
      {"NEWS = yes", true, {}, ""},
      {"NEWS = On", true, {}, ""},
      {"NEWS = 1", true, {}, ""},
      {"well = no", true, {{"WELL", 0}}, ""},
      {"NEWS = y", false, {}, news},
      {"NEWS = n", false, {}, news},
      {"NEWS = true", false, {}, news},
      {"NEWS = false", false, {}, news},
      {"NEWS =", false, {}, news},
      {"NEWS = 2", false, {}, news},
      {"NEWS = 00", false, {}, news},
      {"NEWS = +1", false, {}, news},
      {"NEWS = yes = no", false, {}, news},
      {"NEWS = yes ; comment", false, {}, news},
      {"news = y e s", false, {}, news},
      // Numbers, base marks and range ends.
      {"MAXGEMS = $10", true, {{"MAXGEMS", 16}}, ""},
      {"TIMEOUTSECS = 0x3c", true, {{"TIMEOUTSECS", 60}}, ""},
      {"TIMEOUTSECS = x3C", true, {{"TIMEOUTSECS", 60}}, ""},
      {"MAXGEMS = %101", true, {{"MAXGEMS", 5}}, ""},
      {"MAXGEMS = &17", true, {{"MAXGEMS", 15}}, ""},
      {"MAXGEMS = 0042", true, {{"MAXGEMS", 42}}, ""},
      {"MAXGEMS = -0", true, {{"MAXGEMS", 0}}, ""},
      {"TIMEOUTSECS = 60", true, {{"TIMEOUTSECS", 60}}, ""},
      {"TIMEOUTSECS = 3600", true, {{"TIMEOUTSECS", 3600}}, ""},
      {"TIMEOUTSECS = +120", true, {{"TIMEOUTSECS", 120}}, ""},
      {"TIMEOUTSECS = 59", false, {}, range60},
      {"TIMEOUTSECS = 3601", false, {}, range60},
      {"TIMEOUTSECS =", false, {}, range60},
      {"TIMEOUTSECS", false, {}, ""},  // no "=": checked below with its line number
      {"TIMEOUTSECS = 1 000", false, {}, range60},
      {"TIMEOUTSECS = 12345678901", false, {}, range60},
      {"TIMEOUTSECS = 1.5", false, {}, range60},
      {"TIMEOUTSECS = 1e3", false, {}, range60},
      {"TIMEOUTSECS = 12a", false, {}, range60},
      {"TIMEOUTSECS = -120", false, {}, range60},
      {"TIMEOUTSECS = +-120", false, {}, range60},
      {"TIMEOUTSECS = $", false, {}, range60},
      {"TIMEOUTSECS = 0x", false, {}, range60},
      {"TIMEOUTSECS = %2", false, {}, range60},
      {"TIMEOUTSECS = &8", false, {}, range60},
      {"TIMEOUTSECS = 120 ; two minutes", false, {}, range60},
      {"MAXGOLD = 5 ; most gold", false, {}, gold},
      {"MAXGOLD = 2000000000", true, {}, ""},
      {"MAXGOLD = 0", true, {{"MAXGOLD", 0}}, ""},
      {"MAXGOLD = 2000000001", false, {}, gold},
      {"MAXGOLD = -1", false, {}, gold},
      {"MAXGOLD = $FFFFFFFF", false, {}, gold},  // -1 in 32 bits
      {"MAXGOLD = 2147483648", false, {}, gold},
      {"MAXGOLD = $77359400", true, {}, ""},                               // 2000000000
      {std::string("MAXGOLD = 12\0zz", 15), true, {{"MAXGOLD", 12}}, ""},  // a NUL ends the number
      {"MAXTRANSFER = 1", true, {{"MAXTRANSFER", 1}}, ""},
      {"MAXTRANSFER = 0",
       false,
       {},
       "ORVELT.CFG: MAXTRANSFER must be a number from 1 to 2000000000."},
      {"WISHGEMS = 1000", true, {{"WISHGEMS", 1000}}, ""},
      {"wishgems = 1001", false, {}, "ORVELT.CFG: WISHGEMS must be a number from 0 to 1000."},
      {"ALEPERDAY = 11", false, {}, "ORVELT.CFG: ALEPERDAY must be a number from 0 to 10."},
      {"FORGEPERDAY = 101", false, {}, "ORVELT.CFG: FORGEPERDAY must be a number from 0 to 100."},
      {"HEALCOSTPERHP = 100000", true, {{"HEALCOSTPERHP", 100000}}, ""},
      {"MAXFIGHTS = yes", false, {}, "ORVELT.CFG: MAXFIGHTS must be a number from 0 to 30000."},
      // An empty value straight after a signed one (here the default again).
      {"MAXFIGHTS = +200\r\nMAXPFIGHTS =",
       false,
       {},
       "ORVELT.CFG: MAXPFIGHTS must be a number from 0 to 30000."},
      // Comments and empty lines, an equals sign in a comment.
      {"; a = b", true, {}, ""},
      {"# MAXGOLD = 1", true, {}, ""},
      {"   ;indented = comment", true, {}, ""},
      {"\t#", true, {}, ""},
      {"", true, {}, ""},
      {"   \t  ", true, {}, ""},
      // Keys: whole names only.
      {"MAXGOLDS = 5", false, {}, "ORVELT.CFG line 39: unknown setting \"MAXGOLDS\"."},
      {"maxgolds=5", false, {}, "ORVELT.CFG line 39: unknown setting \"MAXGOLDS\"."},
      {"MAX GOLD = 5", false, {}, "ORVELT.CFG line 39: unknown setting \"MAX GOLD\"."},
      {"= 5", false, {}, "ORVELT.CFG line 39: unknown setting \"\"."},
      {"FORGEPERDA = 5", false, {}, "ORVELT.CFG line 39: unknown setting \"FORGEPERDA\"."},
      {"MAXGOLD ; = 5", false, {}, "ORVELT.CFG line 39: unknown setting \"MAXGOLD ;\"."},
      {"[general]", false, {}, "ORVELT.CFG line 39: no \"=\"."},
      {"MAXGOLD 5", false, {}, "ORVELT.CFG line 39: no \"=\"."},
  };
  GameTree tree;
  // 3 header lines, an empty line and one comment, then the 33 settings:
  // the case's line is line 39.
  const std::string head = "; h1\r\n; h2\r\n; h3\r\n\r\n; c\r\n" + SettingLines();
  for (const LineCase& c : cases) {
    SCOPED_TRACE("line: " + c.line);
    Loaded r = LoadBytes(tree, head + c.line + "\r\n");
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.problem, LoadProblem::kNone);
    EXPECT_FALSE(r.pending);
    if (c.ok) {
      EXPECT_EQ(r.values, DefaultsWith(c.changed));
      EXPECT_EQ(r.error, "(untouched)");
    } else {
      // Every line before the fault is stored (here: the defaults), the
      // faulty line's value is not.
      EXPECT_EQ(r.values, DefaultsWith());
      if (c.line == "TIMEOUTSECS") {
        EXPECT_EQ(r.error, "ORVELT.CFG line 39: no \"=\".");
      } else {
        EXPECT_EQ(r.error, c.error);
      }
    }
  }
}

TEST(Reader, DuplicatesTheLastLineWins) {
  GameTree tree;
  // MAXGOLD is set to 1, 2 and 3 in turn and keeps 3. NEWS goes to no and back to yes, which is
  // its default, and so is absent from the expected changes.
  Loaded r = LoadBytes(tree, "MAXGOLD = 1\r\n" + SettingLines({{"MAXGOLD", "MAXGOLD = 2"}}) +
                                 "maxgold = 3\r\nNEWS = no\r\nNEWS = yes\r\nSOLAR = off\r\n");
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.values, DefaultsWith({{"MAXGOLD", 3}, {"SOLAR", 0}}));
}

TEST(Reader, AnyOrderAndLineEnds) {
  GameTree tree;
  for (const char* end : {"\r\n", "\n", "\r"}) {
    std::string bytes;
    for (int i = 33; i >= 1; --i) {
      // TIMEOUTSECS needs its own value because its minimum is 60; 1 lies in the range of each of
      // the other 22 numbers. Running from 33 down to 1 reverses the catalogue order.
      bytes += std::string(SettingName(i)) + "=" + (i > 23 ? "off" : i == 1 ? "61" : "1") + end;
    }
    Loaded r = LoadBytes(tree, bytes);
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<std::int32_t> expected(33, 1);
    for (int i = 24; i <= 33; ++i) expected[i - 1] = 0;
    expected[0] = 61;
    EXPECT_EQ(r.values, expected);
  }
}

TEST(Reader, TheRecordAfterAFaultHoldsTheLinesBeforeIt) {
  GameTree tree;
  Loaded r = LoadBytes(tree,
                       "TIMEOUTSECS = 120\r\nMAXGOLD = 7\r\nNEWS = no\r\n"
                       "TIMEOUTSECS = 59\r\n"  // the fault: not stored, 120 stays
                       "MAXGEMS = 9\r\nSOLAR = no\r\n");
  // The second TIMEOUTSECS line ends the reading, so the values of MAXGEMS and SOLAR after it are
  // not reached and stay at their defaults.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "ORVELT.CFG: TIMEOUTSECS must be a number from 60 to 3600.");
  EXPECT_EQ(r.values, DefaultsWith({{"TIMEOUTSECS", 120}, {"MAXGOLD", 7}, {"NEWS", 0}}));

  // One fault of each other kind: no "=", an unknown name and a bad switch word. The full set of
  // lines follows the fault, so a reader that went on would put MAXGOLD back to 2000000000 instead
  // of leaving 7.
  for (const char* fault : {"oops", "NOSUCH = 1", "NEWS = maybe"}) {
    r = LoadBytes(tree, std::string("MAXGOLD = 7\r\n") + fault + "\r\n" + SettingLines());
    EXPECT_FALSE(r.ok) << fault;
    EXPECT_EQ(r.values, DefaultsWith({{"MAXGOLD", 7}})) << fault;
    EXPECT_EQ(r.problem, LoadProblem::kNone);
  }
}

TEST(Reader, OnlyTheFirstFaultIsReported) {
  GameTree tree;
  Loaded r = LoadBytes(tree, "\r\nNEWS = maybe\r\nbad line\r\nNOSUCH = 1\r\n");
  EXPECT_EQ(r.error, "ORVELT.CFG: NEWS must be yes or no.");
  r = LoadBytes(tree, "\r\nbad line\r\nNEWS = maybe\r\n");
  EXPECT_EQ(r.error, "ORVELT.CFG line 2: no \"=\".");
}

// What a false read reports for the operator: the kind of fault, the
// setting it concerns, the line's number and the line itself, trimmed.
TEST(Reader, ReportsTheFaultItsSettingAndTheTrimmedLine) {
  struct Case {
    std::string line;
    SettingsFault fault;
    std::string setting;  // the report's row, by name; empty for none
    std::string shown;    // the report's line
  } cases[] = {
      {"  [general]\t", SettingsFault::kNoEquals, "", "[general]"},
      {"\tMAXGOLDS = 5 ", SettingsFault::kUnknownSetting, "", "MAXGOLDS = 5"},
      {" NEWS = maybe\t", SettingsFault::kNotYesOrNo, "NEWS", "NEWS = maybe"},
      // A good value ends at a blank, a tab, a comment mark or an "=".
      {"NEWS = no;quiet", SettingsFault::kTextAfterValue, "NEWS", "NEWS = no;quiet"},
      {"NEWS = no\tquiet", SettingsFault::kTextAfterValue, "NEWS", "NEWS = no\tquiet"},
      {"NEWS=yes=no", SettingsFault::kTextAfterValue, "NEWS", "NEWS=yes=no"},
      // A whole number beyond 32 bits, of either sign, is out of range, and
      // so is one that a base mark gives; an empty value is no number.
      {"MAXGEMS = +99999999999", SettingsFault::kOutOfRange, "MAXGEMS", "MAXGEMS = +99999999999"},
      {"MAXGEMS = $FFFFFFFF", SettingsFault::kOutOfRange, "MAXGEMS", "MAXGEMS = $FFFFFFFF"},
      {"MAXGEMS =", SettingsFault::kNotANumber, "MAXGEMS", "MAXGEMS ="},
  };
  GameTree tree;
  for (const Case& c : cases) {
    SCOPED_TRACE("line: " + c.line);
    Loaded r = LoadBytes(tree, "MAXGOLD = 7\r\n" + c.line + "\r\n" + SettingLines());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.report.fault, c.fault);
    EXPECT_EQ(r.report.row, c.setting.empty() ? 0 : IndexOf(c.setting));
    EXPECT_EQ(r.report.line_number, 2);
    EXPECT_EQ(r.report.line.str(), c.shown);
  }
}

TEST(Reader, MissingSettings) {
  GameTree tree;
  // The search for missing settings starts after the last line has been read, so MAXGOLD is stored
  // even though the load fails.
  Loaded r = LoadBytes(tree, SettingLines({{"WISHGEMS", ""}, {"MAXGOLD", "MAXGOLD = 3"}}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "ORVELT.CFG: the setting WISHGEMS is missing - run ORVECFG.");
  EXPECT_EQ(r.values, DefaultsWith({{"MAXGOLD", 3}}));  // every line of the file counts
  EXPECT_EQ(r.problem, LoadProblem::kNone);

  // The first missing one in catalogue order, wherever the file stops.
  r = LoadBytes(tree, SettingLines({{"NEWS", ""}, {"FORGE", ""}, {"NEWS", ""}}) + "NEWS = no\r\n");
  // NEWS comes last in the file but is found, which leaves FORGE, row 25, as the gap.
  EXPECT_EQ(r.error, "ORVELT.CFG: the setting FORGE is missing - run ORVECFG.");
  EXPECT_EQ(r.values, DefaultsWith({{"NEWS", 0}}));

  // NEWS and TIMEOUTSECS are the last and the first row, so these two loads test both ends of the
  // search. The line turned into a comment is skipped and does not count as its setting.
  r = LoadBytes(tree, SettingLines({{"NEWS", ""}}));
  EXPECT_EQ(r.error, "ORVELT.CFG: the setting NEWS is missing - run ORVECFG.");
  r = LoadBytes(tree, SettingLines({{"TIMEOUTSECS", "; TIMEOUTSECS = 180"}}));
  EXPECT_EQ(r.error, "ORVELT.CFG: the setting TIMEOUTSECS is missing - run ORVECFG.");
}

TEST(Reader, EmptyAndCommentOnlyFiles) {
  GameTree tree;
  // With no setting seen, the search stops at row 1, so every file here gives this same message.
  // That holds even where a Ctrl-Z stands before a full set of lines.
  const std::string timeout = "ORVELT.CFG: the setting TIMEOUTSECS is missing - run ORVECFG.";
  for (const std::string& bytes :
       {std::string(), std::string("\r\n\r\n"), std::string("; one\r\n# two\r\n\r\n  ;three"),
        std::string("\x1a"), std::string("\x1a") + SettingLines()}) {
    Loaded r = LoadBytes(tree, bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, timeout);
    EXPECT_EQ(r.values, DefaultsWith());
    EXPECT_EQ(r.problem, LoadProblem::kNone);
    EXPECT_FALSE(r.pending);
  }
}

TEST(Reader, CtrlZEndsTheFile) {
  GameTree tree;
  // The text after the Ctrl-Z has no "=", so reading it would have been a fault.
  Loaded r = LoadBytes(tree, SettingLines() + "\x1a" + "garbage without equals\r\n");
  EXPECT_TRUE(r.ok) << r.error;
  // A Ctrl-Z inside a line ends the line and the file: NEWS is never read.
  r = LoadBytes(tree, SettingLines({{"RANKINGS",
                                     "RANKINGS = no\x1a"
                                     "garbage"}}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "ORVELT.CFG: the setting NEWS is missing - run ORVECFG.");
  // The part of the line before the Ctrl-Z is still a full line: RANKINGS, row 32, takes its "no",
  // and just NEWS, the row after it, is lost.
  EXPECT_EQ(r.values, DefaultsWith({{"RANKINGS", 0}}));
}

// A file is read for 4 MiB at most, more than any valid one needs: one of
// that size, comments and then the settings, loads; a byte more makes it
// too long, however valid its lines.
TEST(Reader, AFileOfMoreThan4MiBIsTooLong) {
  GameTree tree;
  const std::size_t most = 4 << 20;
  const std::string settings = SettingLines();
  std::string bytes;
  const std::string comment = "; " + std::string(96, 'x') + "\r\n";
  while (bytes.size() + comment.size() + settings.size() <= most) bytes += comment;
  bytes += std::string(most - bytes.size() - settings.size(), '\n');
  bytes += settings;
  ASSERT_EQ(bytes.size(), most);
  Loaded r = LoadBytes(tree, bytes);
  EXPECT_TRUE(r.ok) << r.error;
  r = LoadBytes(tree, "\n" + bytes);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "ORVELT.CFG is too long.");
  EXPECT_EQ(r.problem, LoadProblem::kNone);
}

TEST(Reader, ALineLongerThan255CharactersIsCut) {
  GameTree tree;
  // The first 255 characters are the line; the rest is skipped with its end.
  Loaded r =
      LoadBytes(tree, SettingLines({{"MAXGOLD", "MAXGOLD = 5" + std::string(244, ' ') + "junk"}}));
  // "MAXGOLD = 5" has 11 characters and the blanks add 244, which makes exactly 255, so "junk"
  // starts one past the limit. Trimming then leaves the value 5. Were the line not cut, the value
  // would end in "junk" and be refused as a number.
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.values, DefaultsWith({{"MAXGOLD", 5}}));
}

TEST(Reader, LineNumbersCountEveryLine) {
  GameTree tree;
  // The writer's file: TIMEOUTSECS stands on line 6.
  std::string bytes = kDefaultFile;
  // Replaces the first place where the name occurs, which the message below expects to be the
  // setting line itself.
  bytes.replace(bytes.find("TIMEOUTSECS"), 11, "TIMEOUTSEX");
  EXPECT_EQ(LoadBytes(tree, bytes).error, "ORVELT.CFG line 6: unknown setting \"TIMEOUTSEX\".");
  bytes = kDefaultFile;
  bytes.replace(bytes.find("NEWS = yes"), 10, "NEWS yes");
  EXPECT_EQ(LoadBytes(tree, bytes).error, "ORVELT.CFG line 48: no \"=\".");
  // LF alone, CR alone and LF CR (two line ends) count alike.
  EXPECT_EQ(LoadBytes(tree, "\n\n;\nbad").error, "ORVELT.CFG line 4: no \"=\".");
  // The first three lines are two empty ones and a comment; each is counted although it is
  // skipped. The last line needs no line end.
  EXPECT_EQ(LoadBytes(tree, "\r\r;\rbad").error, "ORVELT.CFG line 4: no \"=\".");
  EXPECT_EQ(LoadBytes(tree, "a=\n\rbad").error, "ORVELT.CFG line 1: unknown setting \"A\".");
  EXPECT_EQ(LoadBytes(tree, "\n\rbad").error, "ORVELT.CFG line 3: no \"=\".");
  EXPECT_EQ(LoadBytes(tree, "bad").error, "ORVELT.CFG line 1: no \"=\".");
}

TEST(Reader, LineNumbersBeyond32767AreTrue) {
  GameTree tree;
  for (int before : {32766, 32767, 40000, 65535, 70000}) {
    std::string bytes = "MAXGOLD = 9\r\n";
    // Adds before - 1 lines to the MAXGOLD line, so the fault stands on line before + 1. Comments
    // and empty lines alternate, because the reader skips both and must count both.
    for (int i = 1; i < before; ++i) bytes += (i % 2 ? ";\r\n" : "\r\n");
    Loaded r = LoadBytes(tree, bytes + "bad line\r\n" + SettingLines());
    EXPECT_EQ(r.error, "ORVELT.CFG line " + std::to_string(before + 1) + ": no \"=\".");
    EXPECT_EQ(r.values, DefaultsWith({{"MAXGOLD", 9}}));
    r = LoadBytes(tree, bytes + "NOSUCH = 1\r\n");
    EXPECT_EQ(r.error,
              "ORVELT.CFG line " + std::to_string(before + 1) + ": unknown setting \"NOSUCH\".");
  }
}

TEST(Reader, MessagesAreCutAt255Characters) {
  GameTree tree;
  // Short enough for the whole line, 254 characters, to be read uncut, so the message is what runs
  // over. Its text before the key takes 36 characters, which leaves room for 219 of the 250
  // letters; the closing quote and the full stop are lost.
  std::string key(250, 'K');
  Loaded r = LoadBytes(tree, key + " = 1\r\n");
  std::string full = "ORVELT.CFG line 1: unknown setting \"" + key + "\".";
  EXPECT_EQ(r.error, full.substr(0, 255));
}

TEST(Reader, MissingFile) {
  GameTree tree;
  Settings s = Garbage();
  LastError = "";
  LoadReport report;
  report.fault = SettingsFault::kNoEquals;  // from an earlier read: not kept
  std::string path = tree.Host("ORVELT.CFG");
  EXPECT_FALSE(LoadSettings(path, s, &report));
  EXPECT_EQ(report.fault, SettingsFault::kNone);
  EXPECT_EQ(Values(s), DefaultsWith());
  EXPECT_EQ(LastError.str(), path + " is missing - run ORVECFG to make it.");
  EXPECT_EQ(report.problem, LoadProblem::kMissing);
  EXPECT_FALSE(ErrorPending());
  EXPECT_FALSE(tree.Exists("ORVELT.CFG"));  // the reader creates nothing

  // A long path: the message is cut at 255 characters.
  std::string long_path =
      tree.Host(std::string(200, 'd') + "/" + std::string(40, 'f') + "/ORVELT.CFG");
  EXPECT_FALSE(LoadSettings(long_path, s, &report));
  EXPECT_EQ(LastError.str(), (long_path + " is missing - run ORVECFG to make it.").substr(0, 255));
  EXPECT_EQ(report.problem, LoadProblem::kMissing);

  // The report pointer may be left out.
  EXPECT_FALSE(LoadSettings(path, s));
}

// ----------------------------------------------- why a read answered false

LoadProblem ProblemOf(std::string_view path) {
  Settings s;
  LoadReport report;
  LastError = "";
  EXPECT_FALSE(LoadSettings(path, s, &report));
  EXPECT_EQ(LastError.str(), std::string(path) + " is missing - run ORVECFG to make it.");
  EXPECT_EQ(Values(s), DefaultsWith());
  EXPECT_FALSE(ErrorPending());
  return report.problem;
}

TEST(LoadProblem, MissingFileFolderOrDrive) {
  GameTree tree;
  // An ordinary file, used below as if it were a folder on the path.
  tree.Write("AFILE", "x");
  EXPECT_EQ(ProblemOf(tree.Host("ORVELT.CFG")), LoadProblem::kMissing);
  EXPECT_EQ(ProblemOf(tree.Host("NOFOLDER/ORVELT.CFG")), LoadProblem::kMissing);
  EXPECT_EQ(ProblemOf(tree.Host("AFILE/ORVELT.CFG")), LoadProblem::kMissing);  // ENOTDIR
#ifndef _WIN32
  // Drives through DOS_DRIVES: a letter that is not mapped is not there.
  setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
  // The drive is mapped here and the file is absent from it; in the next check the drive itself is
  // unknown. Both must come out as missing.
  EXPECT_EQ(ProblemOf("C:\\ORVELT.CFG"), LoadProblem::kMissing);
  EXPECT_EQ(ProblemOf("Q:\\ORVELT.CFG"), LoadProblem::kMissing);  // platform::kErrNoDrive
#endif
}

TEST(LoadProblem, ThereButNotReadable) {
  GameTree tree;
  tree.MakeFolder("ORVELT.CFG");  // a folder of that name is no file: it reads as missing
  EXPECT_EQ(ProblemOf(tree.Host("ORVELT.CFG")), LoadProblem::kMissing);

  GameTree tree2;
  tree2.Write("ORVELT.CFG", kDefaultFile);
  // These codes say nothing about the file being absent, so they must not be reported as kMissing:
  // a caller could take that as leave to write a new file over one that holds an operator's
  // settings.
  for (int code : {EIO, EACCES, EMFILE, EPERM}) {
    TestSystem sys;
    sys.fault = [&](const orvtest::Call& c) { return c.op == Op::kOpenRead ? code : 0; };
    UseSystem use(sys);
    EXPECT_EQ(ProblemOf(tree2.Host("ORVELT.CFG")), LoadProblem::kUnreadable) << code;
  }
}

// Loads a file holding `bytes` while the n-th read of it (1 for the first)
// fails with EIO.
Loaded LoadWithFailingRead(const GameTree& tree, const std::string& bytes, int failing_read) {
  TestSystem sys;
  int reads = 0;
  sys.fault = [&](const orvtest::Call& c) {
    // The operation is tested first, so opens and closes do not advance the count. Just the one
    // read fails; a later one would succeed, and a reader that carried on after the failure would
    // give itself away by the extra settings.
    return c.op == Op::kRead && ++reads == failing_read ? EIO : 0;
  };
  UseSystem use(sys);
  return LoadBytes(tree, bytes);
}

// A valid file of more than one read buffer: `first` settings, then comment
// lines past the first read buffer, then the rest.
std::string BigFile(int first) {
  std::string bytes;
  auto line = [](int i) {
    return std::string(SettingName(i)) + " = " + (i == 1 ? "61" : i > 23 ? "no" : "1") + "\r\n";
  };
  for (int i = 1; i <= first; ++i) bytes += line(i);
  // Going past the buffer size puts the settings that follow beyond the reach of the first read,
  // so that a failing second read cuts them off. With `first` at 33 nothing follows and the file
  // ends in comments.
  while (bytes.size() < TextFile::kReadBuffer + 1000)
    bytes += "; padding padding padding padding padding\r\n";
  for (int i = first + 1; i <= 33; ++i) bytes += line(i);
  return bytes;
}

// The values BigFile gives its first `first` settings (the rest default).
std::vector<std::int32_t> BigFileValues(int first) {
  std::vector<std::int32_t> v = DefaultsWith();
  // Must give the same values as the lines BigFile writes: 61 for TIMEOUTSECS, 1 for the other
  // numbers and 0 for the switches.
  for (int i = 1; i <= first; ++i) v[i - 1] = i == 1 ? 61 : i > 23 ? 0 : 1;
  return v;
}

TEST(LoadProblem, AReadThatFailsPartWay) {
  GameTree tree;
  // At the first read: nothing was read, so TIMEOUTSECS is missing.
  Loaded r = LoadWithFailingRead(tree, kDefaultFile, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "ORVELT.CFG: the setting TIMEOUTSECS is missing - run ORVECFG.");
  EXPECT_EQ(r.values, DefaultsWith());
  EXPECT_EQ(r.problem, LoadProblem::kUnreadable);
  EXPECT_FALSE(r.pending);

  // Past the first buffer: the settings read before it count.
  std::string big = BigFile(23);
  Loaded whole = LoadBytes(tree, big);
  ASSERT_TRUE(whole.ok) << whole.error;
  EXPECT_EQ(whole.values, BigFileValues(33));
  r = LoadWithFailingRead(tree, big, 2);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "ORVELT.CFG: the setting SOLAR is missing - run ORVECFG.");
  EXPECT_EQ(r.values, BigFileValues(23));
  EXPECT_EQ(r.problem, LoadProblem::kUnreadable);
  EXPECT_EQ(r.report.fault, SettingsFault::kNone);  // not missing from the file
  EXPECT_FALSE(r.pending);

  // A fault on a line still wins over a later read failure: it is found first.
  r = LoadWithFailingRead(tree, "MAXGOLD = 3\r\nbad\r\n", 2);
  EXPECT_EQ(r.error, "ORVELT.CFG line 2: no \"=\".");
  EXPECT_EQ(r.problem, LoadProblem::kNone);
}

TEST(LoadProblem, AReadThatFailsAfterEverySettingWasRead) {
  // The result stays true (all 33 were read and valid), and the
  // caller still learns that the file could not be read whole.
  GameTree tree;
  // All 33 settings stand in front of the padding, so the read that fails would have brought
  // nothing but comment lines.
  Loaded r = LoadWithFailingRead(tree, BigFile(33), 2);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.values, BigFileValues(33));
  EXPECT_EQ(r.error, "(untouched)");
  EXPECT_EQ(r.problem, LoadProblem::kUnreadable);
  EXPECT_FALSE(r.pending);
}

TEST(LoadProblem, AFailedCloseOfTheReadFileIsIgnored) {
  GameTree tree;
  // The three files take the three ways out of the reader once a file is open: success, a faulty
  // line and missing settings. On each one the error of the close has to be taken, or it would
  // stay pending for the caller.
  for (const std::string& bytes :
       {std::string(kDefaultFile), std::string("bad\r\n"), std::string()}) {
    TestSystem sys;
    sys.fault = [](const orvtest::Call& c) { return c.op == Op::kClose ? EIO : 0; };
    UseSystem use(sys);
    Loaded r = LoadBytes(tree, bytes);
    EXPECT_EQ(r.ok, bytes == kDefaultFile);
    EXPECT_EQ(r.problem, LoadProblem::kNone);
    EXPECT_FALSE(r.pending);
  }
}

}  // namespace
