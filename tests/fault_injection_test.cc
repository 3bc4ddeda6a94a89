// Fault injection over whole jobs, from start-up on: the k-th counted call
// to the system fails (writes fail short), once alone and once with every
// later call failing too, for k = 1, 2, ... until a run reaches no fault.
// After every run each file holds its old bytes or the complete new ones,
// no temporary file is left, and the console and exit code are one of the
// job's outcomes, consistent with what happened to the files, and an
// ORVELT.CFG that fails the check is never replaced without its copy in
// ORVELT.BAK. A folder that
// cannot be flushed after a rename changes nothing: the run is the clean one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/game_tree.h"
#include "tests/test_data.h"

namespace orvtest {
namespace {

const std::string kBak = std::string(kOrvelt) + "ORVELT.BAK";

// A file's state after a run, compared with before and with a clean run.
enum class Is { kOld, kNew, kEither };

struct Outcome {
  std::string out;
  int code;
  Is cfg = Is::kEither;
  Is list = Is::kEither;
  Is dat = Is::kEither;
};

struct Files {
  std::map<std::string, std::string> bytes;  // "" for a missing file
  std::vector<std::string> orvelt, lord;     // folder listings
};

Files Snapshot(const GameTree& tree) {
  Files f;
  for (const std::string& rel : {kCfg, kDat, kList, kNews, kBak}) {
    f.bytes[rel] = tree.Exists(rel) ? tree.Read(rel) : std::string("<missing>");
  }
  f.orvelt = tree.List(kOrvelt);
  f.lord = tree.List(kLord);
  return f;
}

struct Job {
  std::string name;
  std::function<void(const GameTree&)> setup;
  std::vector<std::string> args;
  std::string input;
  // The outcomes allowed besides the clean run's, given the clean run's
  // console text.
  std::function<std::vector<Outcome>(const std::string& clean_out)> failures;
};

bool Matches(Is is, const std::string& now, const std::string& old, const std::string& fresh) {
  switch (is) {
    case Is::kOld: return now == old;
    case Is::kNew: return now == fresh;
    case Is::kEither: return now == old || now == fresh;
  }
  return false;
}

struct Counts {
  int points = 0;  // counted calls of the clean run
  int runs = 0;
};

Counts Exercise(const Job& job) {
  Counts counts;
  Files before, clean;
  std::string clean_out;
  int clean_code = -1;
  {
    GameTree tree;
    job.setup(tree);
    before = Snapshot(tree);
    TestSystem sys;
    sys.input = job.input;
    clean_code = tree.RunInProcess(sys, job.args);
    clean_out = sys.output;
    clean = Snapshot(tree);
    counts.points = sys.calls;
  }
  {
    // Every flush of a folder after a rename fails: the new files are in
    // place, so the job has succeeded as in the clean run.
    GameTree tree;
    job.setup(tree);
    TestSystem sys;
    sys.input = job.input;
    int renames = 0, flushes = 0;
    sys.fault = [&](const Call& c) {
      renames += c.op == Op::kCommit;
      flushes += c.op == Op::kSyncFolder;
      return c.op == Op::kSyncFolder ? EIO : 0;
    };
    int code = tree.RunInProcess(sys, job.args);
    Files after = Snapshot(tree);
    EXPECT_EQ(flushes, renames) << job.name << ": every rename is followed by the folder's flush";
    EXPECT_EQ(code, clean_code) << job.name << ", failed folder flushes";
    EXPECT_EQ(sys.output, clean_out) << job.name << ", failed folder flushes";
    EXPECT_EQ(after.bytes, clean.bytes) << job.name << ", failed folder flushes";
    EXPECT_EQ(after.orvelt, clean.orvelt) << job.name << ", failed folder flushes";
    EXPECT_EQ(after.lord, clean.lord) << job.name << ", failed folder flushes";
  }
  std::vector<Outcome> outcomes = job.failures(clean_out);
  outcomes.insert(outcomes.begin(), Outcome{clean_out, clean_code, Is::kNew, Is::kNew, Is::kNew});

  for (int k = 1;; ++k) {
    bool reached = false;
    for (bool persistent : {false, true}) {
      GameTree tree;
      job.setup(tree);
      TestSystem sys;
      sys.input = job.input;
      int n = 0;
      sys.fault = [&](const Call& c) {
        ++n;
        if (n == k || (persistent && n > k))
          return c.op == Op::kWrite ? platform::kErrShortWrite : EIO;
        return 0;
      };
      int code = tree.RunInProcess(sys, job.args);
      reached = reached || n >= k;
      ++counts.runs;
      Files after = Snapshot(tree);
      std::string where =
          job.name + ", fault at call " + std::to_string(k) + (persistent ? " and after" : " only");

      // Files: old or complete new bytes; the news grows by its two lines or not at all.
      for (const std::string& rel : {kCfg, kDat, kList, kBak}) {
        EXPECT_TRUE(Matches(Is::kEither, after.bytes[rel], before.bytes[rel], clean.bytes[rel]))
            << where << ": " << rel << " holds " << after.bytes[rel];
      }
      // The clean run keeps a copy of ORVELT.CFG: no run replaces it without.
      if (clean.bytes[kBak] != before.bytes[kBak] && after.bytes[kCfg] != before.bytes[kCfg]) {
        EXPECT_EQ(after.bytes[kBak], clean.bytes[kBak]) << where << ": replaced with no copy";
      }
      const std::string& news = after.bytes[kNews];
      EXPECT_TRUE(news == before.bytes[kNews] || news == clean.bytes[kNews])
          << where << ": " << news;
      if (after.bytes[kList] == before.bytes[kList]) {
        EXPECT_EQ(news, before.bytes[kNews]) << where;
      }
      // No temporary file is left behind.
      EXPECT_TRUE(after.orvelt == before.orvelt || after.orvelt == clean.orvelt) << where;
      EXPECT_TRUE(after.lord == before.lord || after.lord == clean.lord) << where;

      // The console and exit code are one of the job's outcomes, and match the files.
      bool matched = false;
      for (const Outcome& o : outcomes) {
        if (o.out != sys.output || o.code != code) continue;
        matched = Matches(o.cfg, after.bytes[kCfg], before.bytes[kCfg], clean.bytes[kCfg]) &&
                  Matches(o.list, after.bytes[kList], before.bytes[kList], clean.bytes[kList]) &&
                  Matches(o.dat, after.bytes[kDat], before.bytes[kDat], clean.bytes[kDat]);
        if (matched) break;
      }
      EXPECT_TRUE(matched) << where << ": exit " << code << ", console:\n" << sys.output;
      if (::testing::Test::HasFailure()) return counts;
    }
    if (!reached) break;
  }
  std::printf("%s: %d fault points, %d faulty runs\n", job.name.c_str(), counts.points,
              counts.runs);
  return counts;
}

// Lists of other modules' entries, as a live board has them.
std::string OtherModules(int pairs) {
  std::string s;
  for (int i = 0; i < pairs; ++i) {
    s += "C:\\DOORS\\MOD" + std::to_string(i) + "\\START.EXE * C:\\DOORS\\LORD\\\r\n";
    s += "`2Module number " + std::to_string(i) + "\r\n";
  }
  return s;
}

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  std::size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

const std::string kCannotReadInstall =
    "Cannot read " + kDosList + " - is " + std::string(kDosLord) + " your LORD folder?\r\n";
const std::string kCannotWrite = "Cannot write " + kDosList + ".\r\n";

std::vector<Outcome> InstallFailures(const std::string&) {
  return {
      {"", 1, Is::kOld, Is::kOld},  // ORVELT.CFG unreadable, or not writable
      {kCannotReadInstall, 1, Is::kEither, Is::kOld},
      {kCannotWrite, 1, Is::kEither, Is::kOld},
  };
}

TEST(FaultInjection, Defaults) {
  Job job{"DEFAULTS",
          [](const GameTree& t) { t.Write(kCfg, HandMadeCfg()); },
          {"DEFAULTS"},
          "",
          [](const std::string&) {
            return std::vector<Outcome>{{"", 1, Is::kOld}};
          }};
  Counts c = Exercise(job);
  EXPECT_GT(c.points, 0);
  RecordProperty("fault_points", c.points);
}

// With ORVELT.CFG in place, without it (written first by INSTALL), and
// with one that fails the check (kept in ORVELT.BAK, over an older copy,
// then written).
TEST(FaultInjection, Install) {
  int points = 0;
  const std::string faulty = HandMadeCfg() + "MAXGEMS = 30,000\r\n";
  for (const std::string& settings : {HandMadeCfg(), std::string(), faulty}) {
    Job job{settings.empty()     ? "INSTALL without ORVELT.CFG"
            : settings == faulty ? "INSTALL with an ORVELT.CFG that fails the check"
                                 : "INSTALL with ORVELT.CFG",
            [settings](const GameTree& t) {
              if (!settings.empty()) t.Write(kCfg, settings);
              t.Write(kBak, "an older copy\r\n");
              t.Write(kList, OtherModules(100));
              t.Write(kNews, "Today's news\r\n");
            },
            {"INSTALL"},
            "",
            InstallFailures};
    points += Exercise(job).points;
  }
  RecordProperty("fault_points", points);
}

TEST(FaultInjection, Uninstall) {
  Job job{"UNINSTALL",
          [](const GameTree& t) {
            t.Write(kList, OtherModules(50) +
                               "C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVELT.EXE * C:\\DOORS\\LORD\\\r\n"
                               "`%Brackenmor's `0Orvelt\r\n" +
                               OtherModules(50));
          },
          {"UNINSTALL"},
          "",
          [](const std::string&) {
            return std::vector<Outcome>{
                {"Cannot read " + kDosList + ".\r\n", 1, Is::kEither, Is::kOld},
                {kCannotWrite, 1, Is::kEither, Is::kOld},
            };
          }};
  RecordProperty("fault_points", Exercise(job).points);
}

TEST(FaultInjection, EditorSave) {
  const std::string input = "C\n" + std::string(33, '\n') + "Q\n";
  // The walk as it looks when start-up could not read the file: every
  // question offers the default instead of the file's value.
  std::string defaults_walk;
  {
    GameTree tree;
    TestSystem sys;
    sys.input = input;
    tree.RunInProcess(sys, {});
    defaults_walk = sys.output;
  }
  Job job{"the editor's save",
          [](const GameTree& t) { t.Write(kCfg, HandMadeCfg()); },
          {},
          input,
          [defaults_walk](const std::string& clean_out) {
            const std::string saved = "Saved ORVELT.CFG.\r\n";
            const std::string failed = "Could not write ORVELT.CFG!\r\n";
            return std::vector<Outcome>{
                {Replaced(clean_out, saved, failed), 0, Is::kOld},
                {Replaced(defaults_walk, saved, failed), 0, Is::kOld},
            };
          }};
  RecordProperty("fault_points", Exercise(job).points);
}

TEST(FaultInjection, Reset) {
  Job job{"the reset",
          [](const GameTree& t) {
            t.Write(kCfg, HandMadeCfg());
            t.Write(kDat, std::string(5000, '\x01'));
          },
          {},
          "R\nYES\nQ\n",
          [](const std::string& clean_out) {
            return std::vector<Outcome>{
                {Replaced(clean_out, "ORVELT.DAT deleted - the orvelt starts afresh.",
                          "There was no ORVELT.DAT to delete."),
                 0, Is::kEither, Is::kEither, Is::kOld}};
          }};
  RecordProperty("fault_points", Exercise(job).points);
}

}  // namespace
}  // namespace orvtest
