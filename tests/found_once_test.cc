// Each file a job works on is found once: looked up by its name in its
// folder's descriptor, then named again only by the calls that must name it
// (the stamp check and the rename of a file replaced), and each folder's
// entries are read at most once. Seen in the system calls of the real
// program, traced.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game_tree.h"
#include "tests/syscall_trace.h"
#include "tests/test_data.h"

namespace orvtest {
namespace {

const std::string kOthers = "C:\\DOORS\\MOD\\START.EXE * C:\\DOORS\\LORD\\\r\n`2Another module\r\n";
const std::string kOrveltFolder = std::string(kOrvelt.substr(0, kOrvelt.size() - 1));
const std::string kLordFolder = std::string(kLord.substr(0, kLord.size() - 1));

// The calls of a trace, a line each, for a failure's message.
std::string Listed(const Trace& t) {
  std::ostringstream s;
  for (const NamedCall& c : t.named) {
    s << c.nr << " " << c.name << " -> " << c.path << " = " << c.ret << "\n";
  }
  for (const std::string& folder : t.listings) s << "listing of " << folder << " ended\n";
  return s.str();
}

struct Case {
  const char* what;
  std::vector<std::string> args;
  bool lower_case;  // the LORD folder's files named in lower case
  bool installed;   // the module already in the list
  mode_t folders;   // every folder's mode: 0775 lets the group (root's) write too
  // What the job's calls did with each name of the tree ("" its root;
  // LookUps), and the folders whose entries it read, in order.
  std::map<std::string, std::string> look_ups;
  std::vector<std::string> listed;
};

TEST(FoundOnce, EachFileIsLookedUpOnceAndEachFolderReadOnce) {
  const std::string list = std::string(kLord) + "3rdparty.dat";
  const std::string news = std::string(kLord) + "lognow.txt";
  // The list: found (and opened) once, then its stamp checked and the new
  // one renamed over it, both by name in the folder's descriptor. In a
  // folder of other spellings the exact name is tried once and the folder
  // read once, which then serves every name of that folder and the search
  // for stale temporary files alike.
  const std::map<std::string, std::string> install = {{kList, "open stat rename"},
                                                      {kNews, "open"},
                                                      {kCfg, "open"},
                                                      {kLordFolder, "open open"},
                                                      {kOrveltFolder, "open"}};
  const std::map<std::string, std::string> install_lower = {{kList, "open"},
                                                            {list, "open stat rename"},
                                                            {kNews, ""},
                                                            {news, "open"},
                                                            {kCfg, "open"},
                                                            {kLordFolder, "open open"},
                                                            {kOrveltFolder, "open"}};
  const std::map<std::string, std::string> uninstall = {
      {kList, "open stat rename"}, {kNews, ""}, {kCfg, "open"}, {kLordFolder, "open open"}};
  std::map<std::string, std::string> typed_dot = install;
  typed_dot[""] = "stat open";  // the stat: DOS_DRIVES checked at start-up
  typed_dot["DOORS"] = "open";
  const std::map<std::string, std::string> uninstall_lower = {
      {kList, "open"}, {list, "open stat rename"}, {news, ""}, {kLordFolder, "open open"}};
  // DEFAULTS writes the settings without reading them: no stamp to check.
  const std::map<std::string, std::string> defaults = {
      {kCfg, "open rename"}, {kOrveltFolder, "open open"}, {kList, ""}, {kLordFolder, ""}};
  const Case cases[] = {
      {"INSTALL", {"INSTALL"}, false, false, 0755, install, {kLordFolder}},
      {"INSTALL, lower case", {"INSTALL"}, true, false, 0755, install_lower, {kLordFolder}},
      {"INSTALL, group may write", {"INSTALL"}, false, false, 0775, install, {kLordFolder}},
      // A "." part is passed over: the folders on the way are each opened once.
      {"INSTALL, the LORD folder typed with a \".\" part",
       {"INSTALL", "C:\\.\\DOORS\\.\\LORD"},
       false,
       false,
       0755,
       typed_dot,
       {kLordFolder}},
      {"UNINSTALL", {"UNINSTALL"}, false, true, 0755, uninstall, {kLordFolder}},
      {"UNINSTALL, lower case, group may write",
       {"UNINSTALL"},
       true,
       true,
       0775,
       uninstall_lower,
       {kLordFolder}},
      {"DEFAULTS", {"DEFAULTS"}, false, false, 0755, defaults, {kOrveltFolder}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    tree.Write(kCfg, DefaultCfg());
    tree.Write(c.lower_case ? list : kList, kOthers);
    tree.Write(c.lower_case ? news : kNews, "");
    if (c.installed) {
      ASSERT_EQ(tree.Run({"INSTALL"}).code, 0);
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.root())) {
      if (e.is_directory()) chmod(e.path().c_str(), c.folders);
    }
    Trace t = TraceProgram(tree, c.args);
    if (!t.traced) GTEST_SKIP() << "no process may trace its child here";
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.code, 0) << Listed(t);
    // As root, the program first looks at each folder on the way to its own
    // file, to see that no other account may change it: once, by an open
    // in the folder before it.
    const std::string program = tree.Host(std::string(kOrvelt) + std::string(kProgram));
    for (const auto& [rel, words] : c.look_ups) {
      const std::string path = rel.empty() ? tree.root() : tree.Host(rel);
      bool on_the_way = program.compare(0, path.size() + 1, path + "/") == 0;
      std::string want =
          geteuid() == 0 && on_the_way ? "open" + (words.empty() ? "" : " " + words) : words;
      EXPECT_EQ(LookUps(t, path), want) << rel << "\n" << Listed(t);
    }
    std::vector<std::string> listed;
    for (const std::string& folder : c.listed) listed.push_back(tree.Host(folder));
    EXPECT_EQ(t.listings, listed) << Listed(t);
    // Past the folders' own opens, every name in the tree's game folders is
    // looked up in its folder's descriptor, never by a path from the top.
    for (const NamedCall& call : t.named) {
      for (const std::string& folder : {kLordFolder, kOrveltFolder}) {
        std::string in = tree.Host(folder) + "/";
        if (call.path.compare(0, in.size(), in) == 0 &&
            call.path.find('/', in.size()) == std::string::npos) {
          EXPECT_TRUE(call.relative || call.by_fd) << call.name << "\n" << Listed(t);
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvtest
