/*
 * Checks the drive map and the conversion of names in both directions. Parsing and the host-to-DOS
 * direction need only strings; the DOS-to-host direction looks up real entries, so that test first
 * writes files into a GameTree and maps drive C to its root.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system.h"
#include "tests/game_tree.h"

namespace {

using platform::DosNameToHost;
using platform::DriveMap;
using platform::HostPathToDos;
using platform::ParseDriveMap;

TEST(DriveMap, Parse) {
  // The lower-case "d" must land on drive D and lose its trailing slash, while the lone slash of F
  // must stay.
  DriveMap m = ParseDriveMap("C=/srv/bbs;d=/mnt/cd/;bad;E=relative;F=/");
  EXPECT_EQ(m.root['C' - 'A'], "/srv/bbs");
  EXPECT_EQ(m.root['D' - 'A'], "/mnt/cd");
  EXPECT_EQ(m.root['E' - 'A'], "");
  EXPECT_EQ(m.root['F' - 'A'], "/");
  EXPECT_EQ(ParseDriveMap("").root['C' - 'A'], "");
}

TEST(HostPathToDos, DrivesAndPlainPaths) {
  DriveMap m = ParseDriveMap("C=/srv/bbs;D=/srv/bbs/doors/");
  EXPECT_EQ(HostPathToDos("/srv/bbs/lord/orvecfg", m), "C:\\LORD\\ORVECFG");
  EXPECT_EQ(HostPathToDos("/srv/bbs/doors/igms/orvecfg", m), "D:\\IGMS\\ORVECFG");  // longest root
  EXPECT_EQ(HostPathToDos("/srv/bbsx/orvecfg", m), "\\srv\\bbsx\\orvecfg");
  EXPECT_EQ(HostPathToDos("/srv/bbs/orvecfg", ParseDriveMap("")), "\\srv\\bbs\\orvecfg");
  // With the root "/" the whole path is below the drive, and only its first slash is dropped
  // before the conversion.
  EXPECT_EQ(HostPathToDos("/a/b", ParseDriveMap("Z=/")), "Z:\\A\\B");
}

TEST(DosNameToHost, DrivesCaseAndNewNames) {
  orvtest::GameTree tree;
  tree.Write("DOORS/LORD/3rdparty.dat", "x");
  tree.Write("DOORS/LORD/lognow.txt", "x");
  tree.Write("DOORS/LORD/LOGNOW.TXT", "x");
  tree.Write("DOORS/LORD/Mixed.Txt", "x");
  tree.Write("DOORS/LORD/mixed.txt", "x");
  // The map is built from the tree's root, so the expected paths below are that root plus the
  // spelling on disk.
  DriveMap m = ParseDriveMap("C=" + tree.root());
  const std::string r = tree.root();
  struct Case {
    std::string name;
    std::string host;
  } cases[] = {
      {"C:\\DOORS\\LORD\\3RDPARTY.DAT", r + "/DOORS/LORD/3rdparty.dat"},
      {"c:\\doors\\lord\\3rdParty.Dat", r + "/DOORS/LORD/3rdparty.dat"},
      {"C:DOORS\\LORD\\3RDPARTY.DAT", r + "/DOORS/LORD/3rdparty.dat"},
      {"C:\\DOORS\\LORD\\LOGNOW.TXT", r + "/DOORS/LORD/LOGNOW.TXT"},  // exact wins
      {"C:\\DOORS\\LORD\\lognow.txt", r + "/DOORS/LORD/lognow.txt"},
      {"C:\\DOORS\\LORD\\MIXED.TXT", r + "/DOORS/LORD/Mixed.Txt"},  // first in byte order
      {"C:\\doors\\LORD\\New.File", r + "/DOORS/LORD/New.File"},    // created as given
      {"C:\\", r + "/"},
      {"\\etc\\hostname", "/etc/hostname"},
      {"REL.TXT", "REL.TXT"},
  };
  for (const Case& c : cases) {
    std::string host;
    // A result of 0 does not mean that the file exists: "New.File" and "REL.TXT" are given back as
    // named.
    EXPECT_EQ(DosNameToHost(c.name, m, &host), 0) << c.name;
    EXPECT_EQ(host, c.host) << c.name;
  }
  std::string host;
  EXPECT_EQ(DosNameToHost("Q:\\X", m, &host), platform::kErrNoDrive);
}

}  // namespace
