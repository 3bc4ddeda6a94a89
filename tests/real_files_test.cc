// The program on trees as real systems have them: links, FIFOs, devices and
// folders in a file's place, files of other owners and groups run as an
// ordinary user, extended attributes and ACLs, a file size limit, and the
// temporary files of a killed run. Each case runs the real program.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/game_tree.h"

namespace orvtest {
namespace {

const std::string kWrote = "Wrote " + std::string(kDosOrvelt) + "ORVELT.CFG\r\n";
const std::string kOthers = "C:\\DOORS\\MOD\\START.EXE * C:\\DOORS\\LORD\\\r\n`2Another module\r\n";

// The ordinary user that cases run as: ids of no one on the system, in the
// group kShared only.
constexpr uid_t kUserId = 4141;
constexpr gid_t kUserGroup = 4141;
constexpr gid_t kShared = 4242;   // a group the user is in, as LORD's users share one
constexpr gid_t kForeign = 4343;  // a group the user is not in

// How the program is started.
struct Start {
  bool as_user = false;               // with the ids of kUserId
  rlim_t size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE, in bytes
};

// Runs the tree's program as GameTree::Run does, started as `how` says. A
// program that hangs is ended by an alarm after 20 seconds (exit 128+14).
RunResult RunAs(const GameTree& tree, const std::vector<std::string>& args, std::string_view input,
                const Start& how) {
  return tree.Run(args, input, [&how] {
    struct rlimit limit = {how.size_limit, how.size_limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    if (how.as_user) {
      gid_t groups[] = {kShared};
      if (setgroups(1, groups) != 0 || setresgid(kUserGroup, kUserGroup, kUserGroup) != 0 ||
          setresuid(kUserId, kUserId, kUserId) != 0) {
        _exit(124);
      }
    }
    alarm(20);
  });
}

struct stat Lstat(const GameTree& tree, std::string_view rel) {
  struct stat st {};
  lstat(tree.Host(rel).c_str(), &st);
  return st;
}

std::string LinkOf(const GameTree& tree, std::string_view rel) {
  char buf[4096];
  ssize_t n = readlink(tree.Host(rel).c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

void Link(const GameTree& tree, const std::string& to, std::string_view rel) {
  ASSERT_EQ(symlink(to.c_str(), tree.Host(rel).c_str()), 0) << rel;
}

std::string Xattr(const GameTree& tree, std::string_view rel, const char* name) {
  char buf[4096];
  ssize_t n = getxattr(tree.Host(rel).c_str(), name, buf, sizeof buf);
  return n < 0 ? std::string("<none>") : std::string(buf, static_cast<std::size_t>(n));
}

// A case's setup that makes a FIFO of `rel`, and its check that `rel` is
// still one.
std::function<void(const GameTree&)> MakeFifo(std::string rel) {
  return [rel](const GameTree& t) { ASSERT_EQ(mkfifo(t.Host(rel).c_str(), 0644), 0); };
}
std::function<void(const GameTree&)> StillFifo(std::string rel) {
  return [rel](const GameTree& t) { EXPECT_TRUE(S_ISFIFO(Lstat(t, rel).st_mode)); };
}

// A case's setup that makes 3RDPARTY.DAT the first of `links` links in a
// row, the last of them leading to SHARED/3RDPARTY.DAT.
std::function<void(const GameTree&)> ChainOfLinks(int links) {
  return [links](const GameTree& t) {
    t.Write("SHARED/3RDPARTY.DAT", kOthers);
    for (int k = 1; k < links; ++k) {
      Link(t, k + 1 < links ? "L" + std::to_string(k + 1) : "3RDPARTY.DAT",
           "SHARED/L" + std::to_string(k));
    }
    Link(t, t.Host("SHARED/L1"), kList);
  };
}

// Temporary files left in the folders the cases use.
std::vector<std::string> Temporaries(const GameTree& tree) {
  std::vector<std::string> left;
  for (std::string_view folder : {kOrvelt, kLord, std::string_view("SHARED/")}) {
    if (!tree.Exists(folder)) continue;
    for (const std::string& name : tree.List(folder)) {
      if (name.ends_with(".tmp")) left.push_back(std::string(folder) + name);
    }
  }
  return left;
}

// What the program says and gives for a job in a plain tree holding the
// same list of modules.
RunResult Plain(const std::vector<std::string>& args, std::string_view input) {
  GameTree tree;
  tree.Write(kList, kOthers);
  return tree.Run(args, input);
}

// An ACL in the system's own form (system.posix_acl_access, or a folder's
// system.posix_acl_default): the owner, the owning group and the mask
// read-write, others read, and the user kUserId `user_perm` (6 read-write).
std::string AccessAcl(std::uint16_t user_perm = 6) {
  std::string acl;
  auto put = [&acl](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put(2, 4);  // version
  const std::uint32_t kNoId = 0xffffffffu;
  struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 6, kNoId},
                 {0x02, user_perm, kUserId},
                 {0x04, 4, kNoId},
                 {0x10, 6, kNoId},
                 {0x20, 4, kNoId}};
  for (const auto& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return acl;
}

// Sets the extended attribute `name` of the host file `path` to `value`: 0,
// or the error number.
int SetXattr(const std::string& path, const char* name, const std::string& value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

// Who runs a case: anyone, root (who may give files other owners), or the
// ordinary user kUser (whose ids root drops to).
enum class Who { kAnyone, kRoot, kUser };

// What a run must show: the exit code and console text of the same job in a
// plain tree, or `code` and exactly `out`, or `code` and a console text
// that holds the line `out` (menu runs).
enum class Shows { kLikePlain, kExactly, kLine };

struct Case {
  std::string name;
  Who who;
  std::function<void(const GameTree&)> setup;
  std::vector<std::string> args;
  std::string input;
  Shows shows;
  int code;
  std::string out;
  std::function<void(const GameTree&)> check;
};

const std::string kDeleted = "ORVELT.DAT deleted - the orvelt starts afresh.\r\n";
const std::string kNotDeleted = "There was no ORVELT.DAT to delete.\r\n";

TEST(RealFiles, LinksSpecialFilesAndPermissions) {
  const std::string settings_before = "; kept as it is\r\n";
  // A settings file the user's DEFAULTS replaced, with everything else of it
  // kept: owner, the shared group, the mode, user.DOSATTRIB and the ACL.
  auto kept_for_user = [&](const GameTree& t) {
    struct stat st = Lstat(t, kCfg);
    EXPECT_NE(t.Read(kCfg), settings_before);
    EXPECT_EQ(st.st_uid, kUserId);
    EXPECT_EQ(st.st_gid, kShared);
    EXPECT_EQ(st.st_mode & 07777, 0664u) << "the ACL's mask shows as the group bits";
    EXPECT_EQ(Xattr(t, kCfg, "user.DOSATTRIB"), "0x21");
    EXPECT_EQ(Xattr(t, kCfg, "system.posix_acl_access"), AccessAcl());
  };
  // A file of mode 0640 in a folder with a default ACL, by which every file
  // made there is born with an ACL of its own; `own_acl` gives the file one
  // that differs from the folder's.
  auto in_acl_folder = [&](std::string rel, bool own_acl) {
    return [&settings_before, rel, own_acl](const GameTree& t) {
      t.Write(kList, kOthers);
      if (rel != kList) t.Write(rel, settings_before);
      ASSERT_EQ(chmod(t.Host(rel).c_str(), 0640), 0);
      if (own_acl) {
        ASSERT_EQ(SetXattr(t.Host(rel), "system.posix_acl_access", AccessAcl()), 0);
      }
      std::string folder = t.Host(rel.substr(0, rel.rfind('/') + 1));
      ASSERT_EQ(SetXattr(folder, "system.posix_acl_default", AccessAcl(4)), 0);
    };
  };
  // The replaced file has the ACL the old one had, or none, and its mode.
  auto acl_kept = [](std::string rel, bool own_acl) {
    return [rel, own_acl](const GameTree& t) {
      EXPECT_EQ(Xattr(t, rel, "system.posix_acl_access"), own_acl ? AccessAcl() : "<none>");
      EXPECT_EQ(Lstat(t, rel).st_mode & 07777, own_acl ? 0664u : 0640u)
          << "the ACL's mask shows as the group bits";
    };
  };
  // The shared list as INSTALL leaves a plain tree's.
  auto shared_list_installed = [](const GameTree& t) {
    GameTree plain;
    plain.Write(kList, kOthers);
    plain.Run({"INSTALL"});
    EXPECT_EQ(t.Read("SHARED/3RDPARTY.DAT"), plain.Read(kList));
  };
  std::vector<Case> cases = {
      {"3RDPARTY.DAT a chain of links to a shared list",
       Who::kAnyone,
       [](const GameTree& t) {
         t.Write("SHARED/3RDPARTY.DAT", kOthers);
         Link(t, "3RDPARTY.DAT", "SHARED/NODE1.LNK");
         Link(t, t.Host("SHARED/NODE1.LNK"), kList);
       },
       {"INSTALL"},
       "",
       Shows::kLikePlain,
       0,
       "",
       [&](const GameTree& t) {
         EXPECT_TRUE(S_ISLNK(Lstat(t, kList).st_mode));
         EXPECT_EQ(LinkOf(t, kList), t.Host("SHARED/NODE1.LNK"));
         EXPECT_EQ(LinkOf(t, "SHARED/NODE1.LNK"), "3RDPARTY.DAT");
         shared_list_installed(t);
       }},
      // At most 40 links are followed in a row, as the system itself does.
      {"3RDPARTY.DAT the first of 40 links in a row",
       Who::kAnyone,
       ChainOfLinks(40),
       {"INSTALL"},
       "",
       Shows::kLikePlain,
       0,
       "",
       shared_list_installed},
      {"3RDPARTY.DAT the first of 41 links in a row",
       Who::kAnyone,
       ChainOfLinks(41),
       {"INSTALL"},
       "",
       Shows::kExactly,
       1,
       "Cannot read " + std::string(kDosLord) + "3RDPARTY.DAT - is " + std::string(kDosLord) +
           " your LORD folder?\r\n",
       [](const GameTree& t) { EXPECT_EQ(t.Read("SHARED/3RDPARTY.DAT"), kOthers); }},
      {"ORVELT.CFG a link to /dev/null",
       Who::kAnyone,
       [](const GameTree& t) { Link(t, "/dev/null", kCfg); },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       1,
       "",
       [](const GameTree& t) {
         EXPECT_EQ(LinkOf(t, kCfg), "/dev/null");
         struct stat st {};
         ASSERT_EQ(stat("/dev/null", &st), 0);
         EXPECT_TRUE(S_ISCHR(st.st_mode));
       }},
      {"ORVELT.CFG a link to /dev/zero, read at start-up",
       Who::kAnyone,
       [](const GameTree& t) { Link(t, "/dev/zero", kCfg); },
       {},
       "Q\n",
       Shows::kLikePlain,
       0,
       "",
       [](const GameTree& t) { EXPECT_EQ(LinkOf(t, kCfg), "/dev/zero"); }},
      {"ORVELT.CFG a FIFO, written",
       Who::kAnyone,
       MakeFifo(kCfg),
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       1,
       "",
       StillFifo(kCfg)},
      {"ORVELT.CFG a FIFO, INSTALL",
       Who::kAnyone,
       [](const GameTree& t) {
         ASSERT_EQ(mkfifo(t.Host(kCfg).c_str(), 0644), 0);
         t.Write(kList, kOthers);
       },
       {"INSTALL"},
       "",
       Shows::kExactly,
       1,
       "",
       [](const GameTree& t) {
         EXPECT_TRUE(S_ISFIFO(Lstat(t, kCfg).st_mode));
         EXPECT_EQ(t.Read(kList), kOthers);
       }},
      {"ORVELT.CFG a folder",
       Who::kAnyone,
       [](const GameTree& t) { t.MakeFolder(kCfg); },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       1,
       "",
       [](const GameTree& t) { EXPECT_TRUE(S_ISDIR(Lstat(t, kCfg).st_mode)); }},
      {"3RDPARTY.DAT a FIFO",
       Who::kAnyone,
       MakeFifo(kList),
       {"INSTALL"},
       "",
       Shows::kExactly,
       1,
       "Cannot read " + std::string(kDosLord) + "3RDPARTY.DAT - is " + std::string(kDosLord) +
           " your LORD folder?\r\n",
       StillFifo(kList)},
      {"LOGNOW.TXT a FIFO",
       Who::kAnyone,
       [](const GameTree& t) {
         t.Write(kList, kOthers);
         MakeFifo(kNews)(t);
       },
       {"INSTALL"},
       "",
       Shows::kLikePlain,
       0,
       "",
       StillFifo(kNews)},
      {"ORVELT.LOG a FIFO, viewed",
       Who::kAnyone,
       MakeFifo(kLog),
       {},
       "V\n\nQ\n",
       Shows::kLikePlain,
       0,
       "",
       StillFifo(kLog)},
      {"ORVELT.DAT read-only behind a link, reset",
       Who::kAnyone,
       [](const GameTree& t) {
         t.Write("SHARED/GAME.DAT", "players");
         t.SetReadOnly("SHARED/GAME.DAT");
         Link(t, t.Host("SHARED/GAME.DAT"), kDat);
       },
       {},
       "R\nYES\nQ\n",
       Shows::kLine,
       0,
       kNotDeleted,
       [](const GameTree& t) {
         EXPECT_TRUE(S_ISLNK(Lstat(t, kDat).st_mode));
         EXPECT_EQ(t.Read("SHARED/GAME.DAT"), "players");
       }},
      {"ORVELT.DAT writable behind a link, reset",
       Who::kAnyone,
       [](const GameTree& t) {
         t.Write("SHARED/GAME.DAT", "players");
         Link(t, t.Host("SHARED/GAME.DAT"), kDat);
       },
       {},
       "R\nYES\nQ\n",
       Shows::kLine,
       0,
       kDeleted,
       [](const GameTree& t) {
         EXPECT_EQ(Lstat(t, kDat).st_mode, 0u) << "the link is removed";
         EXPECT_EQ(t.Read("SHARED/GAME.DAT"), "players");
       }},
      {"ORVELT.DAT a link to a folder, reset",
       Who::kAnyone,
       [](const GameTree& t) {
         t.MakeFolder("SHARED/GAME");
         Link(t, t.Host("SHARED/GAME"), kDat);
       },
       {},
       "R\nYES\nQ\n",
       Shows::kLine,
       0,
       kNotDeleted,
       [](const GameTree& t) {
         EXPECT_TRUE(S_ISLNK(Lstat(t, kDat).st_mode));
         EXPECT_TRUE(t.Exists("SHARED/GAME"));
       }},
      {"root's 0644 ORVELT.CFG in a folder the user may write",
       Who::kUser,
       [&](const GameTree& t) {
         t.Write(kCfg, settings_before);
         chmod(t.Host(kCfg).c_str(), 0644);
       },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       1,
       "",
       [&](const GameTree& t) {
         EXPECT_EQ(t.Read(kCfg), settings_before);
         EXPECT_EQ(Lstat(t, kCfg).st_uid, 0u);
       }},
      {"root's ORVELT.DAT of mode 0644 in a folder the user may write, reset",
       Who::kUser,
       [](const GameTree& t) {
         t.Write(kDat, "players");
         chmod(t.Host(kDat).c_str(), 0644);
       },
       {},
       "R\nYES\nQ\n",
       Shows::kLine,
       0,
       kNotDeleted,
       [](const GameTree& t) { EXPECT_EQ(t.Read(kDat), "players"); }},
      {"a file of the shared group: owner lost, group kept",
       Who::kUser,
       [&](const GameTree& t) {
         t.Write(kCfg, settings_before);
         ASSERT_EQ(chown(t.Host(kCfg).c_str(), 0, kShared), 0);
         chmod(t.Host(kCfg).c_str(), 0664);
       },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       0,
       kWrote,
       [&](const GameTree& t) {
         struct stat st = Lstat(t, kCfg);
         EXPECT_NE(t.Read(kCfg), settings_before);
         EXPECT_EQ(st.st_uid, kUserId);
         EXPECT_EQ(st.st_gid, kShared);
         EXPECT_EQ(st.st_mode & 07777, 0664u);
       }},
      {"a file of a group the user is not in: not replaced",
       Who::kUser,
       [&](const GameTree& t) {
         t.Write(kCfg, settings_before);
         ASSERT_EQ(chown(t.Host(kCfg).c_str(), 0, kForeign), 0);
         chmod(t.Host(kCfg).c_str(), 0666);
       },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       1,
       "",
       [&](const GameTree& t) {
         struct stat st = Lstat(t, kCfg);
         EXPECT_EQ(t.Read(kCfg), settings_before);
         EXPECT_EQ(st.st_uid, 0u);
         EXPECT_EQ(st.st_gid, kForeign);
       }},
      {"owner, group, mode, user.DOSATTRIB and an ACL kept",
       Who::kRoot,
       [&](const GameTree& t) {
         t.Write(kCfg, settings_before);
         ASSERT_EQ(chown(t.Host(kCfg).c_str(), kUserId, kShared), 0);
         chmod(t.Host(kCfg).c_str(), 0640);
         ASSERT_EQ(SetXattr(t.Host(kCfg), "user.DOSATTRIB", "0x21"), 0);
         ASSERT_EQ(SetXattr(t.Host(kCfg), "system.posix_acl_access", AccessAcl()), 0);
       },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       0,
       kWrote,
       kept_for_user},
      {"the user's replacement of root's file keeps user.DOSATTRIB and the ACL",
       Who::kUser,
       [&](const GameTree& t) {
         t.Write(kCfg, settings_before);
         ASSERT_EQ(chown(t.Host(kCfg).c_str(), 0, kShared), 0);
         ASSERT_EQ(SetXattr(t.Host(kCfg), "user.DOSATTRIB", "0x21"), 0);
         // The user may write it by the ACL's entry.
         ASSERT_EQ(SetXattr(t.Host(kCfg), "system.posix_acl_access", AccessAcl()), 0);
       },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       0,
       kWrote,
       kept_for_user},
      {"a folder with a default ACL, DEFAULTS: the file stays without an ACL",
       Who::kAnyone,
       in_acl_folder(kCfg, false),
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       0,
       kWrote,
       acl_kept(kCfg, false)},
      {"a folder with a default ACL, the editor's save: the file stays without an ACL",
       Who::kAnyone,
       in_acl_folder(kCfg, false),
       {},
       "C\n" + std::string(33, '\n') + "Q\n",
       Shows::kLine,
       0,
       "Saved ORVELT.CFG.\r\n",
       acl_kept(kCfg, false)},
      {"a folder with a default ACL, INSTALL: the list stays without an ACL",
       Who::kAnyone,
       in_acl_folder(kList, false),
       {"INSTALL"},
       "",
       Shows::kLikePlain,
       0,
       "",
       acl_kept(kList, false)},
      {"a folder with a default ACL, DEFAULTS: the file keeps its own ACL",
       Who::kAnyone,
       in_acl_folder(kCfg, true),
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       0,
       kWrote,
       acl_kept(kCfg, true)},
      {"an extended attribute with an empty value kept",
       Who::kAnyone,
       [&](const GameTree& t) {
         t.Write(kCfg, settings_before);
         ASSERT_EQ(setxattr(t.Host(kCfg).c_str(), "user.empty", "", 0, 0), 0);
       },
       {"DEFAULTS"},
       "",
       Shows::kExactly,
       0,
       kWrote,
       [](const GameTree& t) { EXPECT_EQ(Xattr(t, kCfg, "user.empty"), ""); }},
  };

  {
    // Extended attributes and ACLs on the file system of the trees.
    GameTree probe;
    probe.Write("X", "");
    const std::string acl = AccessAcl();
    if (setxattr(probe.Host("X").c_str(), "user.probe", "1", 1, 0) != 0 ||
        setxattr(probe.root().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) !=
            0) {
      std::printf("no extended attributes or ACLs in %s: their cases are skipped\n",
                  probe.root().c_str());
      std::erase_if(cases, [](const Case& c) {
        return c.name.find("ACL") != std::string::npos ||
               c.name.find("attribute") != std::string::npos;
      });
    }
  }
  if (geteuid() != 0) {
    std::printf("not root: the cases of other owners and of an ordinary user are skipped\n");
    std::erase_if(cases, [](const Case& c) { return c.who != Who::kAnyone; });
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    c.setup(tree);
    if (::testing::Test::HasFatalFailure()) return;
    if (c.who == Who::kUser) {
      // The user may pass through the tree and write the orvelt folder.
      chmod(tree.root().c_str(), 0755);
      chmod(tree.Host(kOrvelt).c_str(), 0777);
    }
    RunResult r = RunAs(tree, c.args, c.input, Start{c.who == Who::kUser});
    switch (c.shows) {
      case Shows::kLikePlain: {
        RunResult plain = Plain(c.args, c.input);
        EXPECT_EQ(r.code, plain.code);
        EXPECT_EQ(r.out, plain.out);
        break;
      }
      case Shows::kExactly:
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        break;
      case Shows::kLine:
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
        break;
    }
    c.check(tree);
    EXPECT_EQ(Temporaries(tree), std::vector<std::string>{});
  }
}

// A write beyond the file size limit fails like a full disk: no part of it
// stays, no temporary file either, and the job says what it says for any
// failed write.
TEST(RealFiles, FileSizeLimit) {
  std::string big_list;
  for (int i = 0; i < 100; ++i) big_list += kOthers;
  {
    GameTree tree;
    tree.Write(kList, big_list);
    tree.Write(kNews, "Today's news\r\n");
    RunResult r = RunAs(tree, {"INSTALL"}, "", Start{false, 4096});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Cannot write " + std::string(kDosLord) + "3RDPARTY.DAT.\r\n");
    EXPECT_EQ(tree.Read(kList), big_list);
    EXPECT_EQ(tree.Read(kNews), "Today's news\r\n");
    EXPECT_EQ(Temporaries(tree), std::vector<std::string>{});
  }
  {
    // The news lines would end past the limit: half a line must not stay.
    GameTree tree;
    tree.Write(kList, kOthers);
    const std::string news(4096 - 40, 'n');
    tree.Write(kNews, news);
    RunResult r = RunAs(tree, {"INSTALL"}, "", Start{false, 4096});
    RunResult plain = Plain({"INSTALL"}, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(tree.Read(kNews), news);
    EXPECT_EQ(Temporaries(tree), std::vector<std::string>{});
  }
}

// The temporary file that a killed run left beside a file goes with the next
// replacement of that file, once its process is gone; nothing else goes.
TEST(RealFiles, StaleTemporaryFileRemoved) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string d = std::to_string(dead);
  const std::string live = std::to_string(getpid());
  GameTree tree;
  tree.Write(kCfg, "; old\r\n");
  const std::string o(kOrvelt);
  const std::vector<std::string> stale = {"ORVELT.CFG." + d + ".1.tmp",
                                          "ORVELT.CFG." + d + ".27.tmp"};
  const std::vector<std::string> kept = {
      "ORVELT.CFG." + live + ".1.tmp",  // its process lives
      "ORVELT.DAT." + d + ".1.tmp",     // another file's
      "ORVELT.CFG." + d + ".tmp",
      "ORVELT.CFG.0" + d + ".1.tmp",
      "ORVELT.CFG." + d + ".1.tmp.bak",
      "ORVELT.CFG." + d + ".x.tmp",
      "ORVELT.CFG.1.1.tmp",  // init's
      "orvelt.cfg." + d + ".1.tmp",
  };
  for (const std::string& name : stale) tree.Write(o + name, "half");
  for (const std::string& name : kept) tree.Write(o + name, "half");
  tree.MakeFolder(o + "ORVELT.CFG." + d + ".2.tmp");  // no regular file

  // Named with the run's own id, by an earlier process that had it.
  const std::string cfg = tree.Host(kCfg);
  RunResult r = tree.Run({"DEFAULTS"}, "", [&cfg] {
    for (const char* n : {".1.tmp", ".3.tmp"}) {
      std::string name = cfg + "." + std::to_string(getpid()) + n;
      int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) _exit(125);
      close(fd);
    }
  });
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kWrote);
  std::vector<std::string> want = kept;
  want.push_back("ORVELT.CFG");
  want.push_back("ORVELT.CFG." + d + ".2.tmp");
  std::vector<std::string> got = tree.List(kOrvelt);
  EXPECT_EQ(got, WithProgram(want));
}

// A run that is the first process of its own process namespace (a
// container's, say) has the id of init, 1, as each run there before it had:
// what such a run left is stale to the next one.
TEST(RealFiles, StaleTemporaryFileOfAnEarlierFirstProcessRemoved) {
  GameTree tree;
  tree.Write(kCfg, "; old\r\n");
  const std::string o(kOrvelt);
  tree.Write(o + "ORVELT.CFG.1.1.tmp", "half");
  tree.Write(o + "ORVELT.DAT.1.1.tmp", "half");  // another file's
  Ran probe = RunCommand({"unshare", "--pid", "--fork", "true"}, "", nullptr, "/");
  if (probe.code != 0) GTEST_SKIP() << "no process namespace here: " << probe.err;
  const std::string program = tree.Host(o + std::string(kProgram));
  const std::string drives = "C=" + tree.root();
  Ran r = RunCommand({"unshare", "--pid", "--fork", program, "DEFAULTS"}, "", drives.c_str(),
                     tree.Host(o));
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kWrote);
  EXPECT_EQ(tree.List(kOrvelt), WithProgram({"ORVELT.CFG", "ORVELT.DAT.1.1.tmp"}));
}

// Every name a replacement's temporary file could take is there already, a
// folder of that name, which no clean-up takes away: the job gives up after
// its tries, and leaves the file and every one of those names as they were.
TEST(RealFiles, EveryTemporaryNameTakenFailsCleanly) {
  GameTree tree;
  tree.Write(kCfg, "; old\r\n");
  const std::string cfg = tree.Host(kCfg);
  constexpr int kTaken = 100;
  RunResult r = tree.Run({"DEFAULTS"}, "", [&cfg] {
    for (int n = 1; n <= kTaken; ++n) {
      std::string name = cfg + "." + std::to_string(getpid()) + "." + std::to_string(n) + ".tmp";
      if (mkdir(name.c_str(), 0755) != 0) _exit(125);
    }
    alarm(20);
  });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(tree.Read(kCfg), "; old\r\n");
  std::vector<std::string> left = Temporaries(tree);
  EXPECT_EQ(left.size(), static_cast<std::size_t>(kTaken));
  for (const std::string& name : left) {
    struct stat st;
    EXPECT_TRUE(lstat(tree.Host(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) << name;
  }
}

// Stops the calling process dead at its first flistxattr, the first call
// after a replacement's temporary file is made: what the file was made with
// stays to be seen. False where the system has no such filter.
bool KillAtFirstAttributeList() {
#if defined(__x86_64__) || defined(__aarch64__)
#if defined(__x86_64__)
  constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#else
  constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#endif
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flistxattr, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog prog = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
#else
  return false;
#endif
}

// A replacement's temporary file is open to its owner alone until it has the
// old file's owner, group and mode: no one may open it meanwhile with more
// than the old file allowed them and keep writing to the file that takes the
// old one's place. The run is stopped before those are copied, with a umask
// that masks nothing.
TEST(RealFiles, TemporaryFileClosedToOthersUntilItHasTheOldMode) {
  {
    GameTree probe;
    RunResult r = probe.Run({"DEFAULTS"}, "", [] {
      if (!KillAtFirstAttributeList()) _exit(123);
    });
    if (r.code == 123) GTEST_SKIP() << "no seccomp filter on this system";
  }
  struct Replaced {
    std::string name;
    std::string file;
    std::vector<std::string> args;
  } cases[] = {
      {"ORVELT.CFG by DEFAULTS", kCfg, {"DEFAULTS"}},
      {"3RDPARTY.DAT by INSTALL", kList, {"INSTALL"}},
  };
  for (const Replaced& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    tree.Write(kList, kOthers);
    tree.Write(c.file, kOthers);
    ASSERT_EQ(chmod(tree.Host(c.file).c_str(), 0644), 0);
    RunResult r = tree.Run(c.args, "", [] {
      umask(0);
      if (!KillAtFirstAttributeList()) _exit(123);
    });
    EXPECT_EQ(r.code, 128 + SIGSYS) << r.out;
    std::vector<std::string> left = Temporaries(tree);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Lstat(tree, left[0]).st_mode & 077, 0u) << left[0];
    EXPECT_EQ(tree.Read(c.file), kOthers);
  }
}

}  // namespace
}  // namespace orvtest
