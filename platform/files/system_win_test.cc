// The Windows host system: the read-only attribute, the replacement that
// keeps the target's attributes, access list and spelling, waits out another
// program's hold and leaves the old file on failure, native names and the
// program's own path.
#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "tests/game_tree.h"

namespace {

using platform::FileId;
using platform::HostFiles;
using platform::HostProcess;
using platform::Replacement;

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// Writes `bytes` through a replacement of `name` and commits it.
int Replace(const std::string& name, const std::string& bytes) {
  platform::Files& sys = HostFiles();
  FileId f = platform::kNoFile;
  Replacement r;
  if (int rc = sys.CreateReplacement(name, &f, &r)) return rc;
  int rc = sys.Write(f, bytes.data(), bytes.size());
  if (rc == 0) rc = sys.Sync(f);
  if (rc == 0) rc = sys.Close(f);
  if (rc == 0) rc = sys.CommitReplacement(r);
  if (rc != 0) sys.DiscardReplacement(platform::kNoFile, r);
  return rc;
}

// The bytes of a short file, read through the system's own open, read and
// close; a failed call gives its name in brackets instead.
std::string ReadThroughSystem(const std::string& name) {
  platform::Files& sys = HostFiles();
  FileId f = platform::kNoFile;
  if (sys.OpenRead(name, &f) != 0) return "(open)";
  char buf[16];
  std::size_t got = 0;
  int rc = sys.Read(f, buf, sizeof buf, &got);
  if (sys.Close(f) != 0) return "(close)";
  return rc == 0 ? std::string(buf, got) : "(read)";
}

TEST(WinFiles, ReadOnlyAttributeRefusesWritesAndDelete) {
  orvtest::GameTree tree;
  tree.Write("RO.TXT", "keep\r\n");
  tree.SetReadOnly("RO.TXT");
  const std::string name = tree.Host("RO.TXT");
  platform::Files& sys = HostFiles();

  EXPECT_EQ(ReadThroughSystem(name), "keep\r\n");
  FileId f = platform::kNoFile;
  std::uint64_t size = 0;
  EXPECT_NE(sys.OpenAppend(name, &f, &size), 0);
  Replacement r;
  EXPECT_NE(sys.CreateReplacement(name, &f, &r), 0);
  EXPECT_NE(sys.Delete(name), 0);
  EXPECT_EQ(tree.Read("RO.TXT"), "keep\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "RO.TXT"}));
}

TEST(WinFiles, ReplacementKeepsAttributes) {
  // The archive bit is left out: the system sets it on every write.
  struct Case {
    DWORD before;  // attributes of the target, 0 when it does not exist
    DWORD kept;    // the attributes among the watched ones that it has afterwards
  } cases[] = {
      {0, 0},
      {FILE_ATTRIBUTE_NORMAL, 0},
      {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
      {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
  };
  const DWORD kWatched = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  for (const Case& c : cases) {
    orvtest::GameTree tree;
    const std::string name = tree.Host("F.TXT");
    if (c.before != 0) {
      tree.Write("F.TXT", "old\r\n");
      ASSERT_TRUE(SetFileAttributesA(name.c_str(), c.before));
    }
    EXPECT_EQ(Replace(name, "new\r\n"), 0) << c.before;
    EXPECT_EQ(tree.Read("F.TXT"), "new\r\n") << c.before;
    EXPECT_EQ(AttributesOf(name) & kWatched, c.kept) << c.before;
    EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"})) << c.before;
  }
}

// The access list of a file in the system's text form, "" when it can't be
// read.
std::string AccessList(const std::string& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  PACL dacl = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return "";
  }
  char* text = nullptr;
  std::string out;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
          sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    out = text;
    LocalFree(text);
  }
  LocalFree(sd);
  return out;
}

// The replaced file keeps the old one's access list, not the one a new file
// gets, and the spelling of its name on disk whatever the case it was named
// in.
TEST(WinFiles, ReplacementKeepsSecurityAndSpelling) {
  orvtest::GameTree tree;
  tree.Write("FRESH.TXT", "x");
  const std::string fresh = AccessList(tree.Host("FRESH.TXT"));
  tree.Write("3rdparty.dat", "old\r\n");
  const std::string name = tree.Host("3rdparty.dat");
  // Everyone may change the file: more than a new file allows.
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;WD)(A;;FA;;;SY)",
                                                                   SDDL_REVISION_1, &sd, nullptr));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  ASSERT_EQ(SetNamedSecurityInfoA(const_cast<char*>(name.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, dacl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
  LocalFree(sd);
  const std::string before = AccessList(name);
  ASSERT_NE(before, "");
  ASSERT_NE(before, fresh) << "the system kept no access list of the file's own";

  EXPECT_EQ(Replace(tree.Host("3RDPARTY.DAT"), "new\r\n"), 0);
  EXPECT_EQ(tree.Read("3rdparty.dat"), "new\r\n");
  EXPECT_EQ(AccessList(name), before);
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"3rdparty.dat", "DOORS", "FRESH.TXT"}));
}

// Another program's hold on the old file, without sharing its deletion, is
// waited out for as long as a lock: one that ends within that time lets the
// replacement through.
TEST(WinFiles, ReplacementWaitsOutAHolder) {
  orvtest::GameTree tree;
  tree.Write("F.TXT", "old\r\n");
  const std::string name = tree.Host("F.TXT");
  HANDLE other = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  std::thread holder([other] {
    Sleep(platform::kHoldWaitMs - 1000);
    CloseHandle(other);
  });
  EXPECT_EQ(Replace(name, "new\r\n"), 0);
  holder.join();
  EXPECT_EQ(tree.Read("F.TXT"), "new\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));
}

// Copies of the program replacing the same file take turns at the last look
// and the rename, by a named mutex of the old file's volume and index: one
// that waits for another copy's turn renames only after it, and then finds
// the file that copy put in place (kErrReplaced) rather than renaming over
// it, which would drop that copy's change.
TEST(WinFiles, ReplacementWaitsForAnotherCopysTurn) {
  orvtest::GameTree tree;
  tree.Write("F.TXT", "old\r\n");
  tree.Write("G.TXT", "theirs\r\n");
  const std::string name = tree.Host("F.TXT");
  HANDLE h = CreateFileA(name.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  CloseHandle(h);
  const std::string turn =
      "orvecfg.replace." + std::to_string(info.dwVolumeSerialNumber) + "." +
      std::to_string((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);

  platform::Files& sys = HostFiles();
  FileId f = platform::kNoFile;
  Replacement r;
  ASSERT_EQ(sys.CreateReplacement(name, &f, &r), 0);
  ASSERT_EQ(sys.Write(f, "mine\r\n", 6), 0);
  ASSERT_EQ(sys.Close(f), 0);

  std::atomic<int> state{0};  // 1: the other copy holds its turn; 2: it has none
  std::atomic<bool> replaced{false};
  std::thread other([&] {
    HANDLE mutex = nullptr;
    for (const char* space : {"Global\\", "Local\\"}) {
      mutex = CreateMutexA(nullptr, TRUE, (space + turn).c_str());
      if (mutex != nullptr) break;
    }
    state = mutex != nullptr ? 1 : 2;
    if (mutex == nullptr) return;
    Sleep(500);
    // The other copy's rename, in its turn.
    replaced = MoveFileExA(tree.Host("G.TXT").c_str(), tree.Host("F.TXT").c_str(),
                           MOVEFILE_REPLACE_EXISTING) != 0;
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  });
  while (state == 0) Sleep(1);
  if (state == 1) {
    EXPECT_EQ(sys.CommitReplacement(r), platform::kErrReplaced);
  }
  other.join();
  ASSERT_EQ(state, 1) << "no named mutex could be made";
  EXPECT_TRUE(replaced);
  sys.DiscardReplacement(platform::kNoFile, r);
  EXPECT_EQ(tree.Read("F.TXT"), "theirs\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));
}

TEST(WinFiles, FailedReplacementLeavesTheOldFile) {
  orvtest::GameTree tree;
  tree.Write("F.TXT", "precious\r\n");
  const std::string name = tree.Host("F.TXT");
  platform::Files& sys = HostFiles();

  // Given up part way: the temporary file goes, the old bytes stay.
  FileId f = platform::kNoFile;
  Replacement r;
  ASSERT_EQ(sys.CreateReplacement(name, &f, &r), 0);
  ASSERT_EQ(sys.Write(f, "half", 4), 0);
  sys.DiscardReplacement(f, r);
  EXPECT_EQ(tree.Read("F.TXT"), "precious\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));

  // The target turned read-only before the rename: the rename fails.
  ASSERT_EQ(sys.CreateReplacement(name, &f, &r), 0);
  ASSERT_EQ(sys.Write(f, "new", 3), 0);
  ASSERT_EQ(sys.Close(f), 0);
  tree.SetReadOnly("F.TXT");
  EXPECT_NE(sys.CommitReplacement(r), 0);
  sys.DiscardReplacement(platform::kNoFile, r);
  EXPECT_EQ(tree.Read("F.TXT"), "precious\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));

  // Another program holds the old file open without sharing its deletion
  // for longer than the wait: the rename fails and leaves no file behind.
  ASSERT_TRUE(SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_EQ(sys.CreateReplacement(name, &f, &r), 0);
  ASSERT_EQ(sys.Write(f, "new", 3), 0);
  ASSERT_EQ(sys.Close(f), 0);
  HANDLE other =
      CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_NE(sys.CommitReplacement(r), 0);
  sys.DiscardReplacement(platform::kNoFile, r);
  CloseHandle(other);
  EXPECT_EQ(tree.Read("F.TXT"), "precious\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));

  // The old file was deleted from under the program before the rename: the
  // new file takes its name instead of being lost.
  ASSERT_EQ(sys.CreateReplacement(name, &f, &r), 0);
  ASSERT_EQ(sys.Write(f, "whole\r\n", 7), 0);
  ASSERT_EQ(sys.Close(f), 0);
  ASSERT_TRUE(DeleteFileA(name.c_str()));
  EXPECT_EQ(sys.CommitReplacement(r), 0);
  EXPECT_EQ(tree.Read("F.TXT"), "whole\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));

  // A folder that does not exist: nothing is created.
  EXPECT_NE(Replace(tree.Host("NONE\\F.TXT"), "x"), 0);
  EXPECT_FALSE(tree.Exists("NONE"));
}

// Names up to the file layer's 255 characters whose temporary file's name
// passes MAX_PATH: the replacement still works, a new file and an old one,
// a stale temporary file is removed, and a discarded one leaves nothing.
// The temporary name adds at least ".<pid>.<n>.tmp", 8 characters with a
// process id of one digit, so from 252 characters on it passes MAX_PATH
// whatever the process id.
TEST(WinFiles, ReplacementOfALongName) {
  orvtest::GameTree tree;
  constexpr std::size_t kShortestTempSuffix = std::string_view(".1.1.tmp").size();
  for (std::size_t length : {MAX_PATH - kShortestTempSuffix, std::size_t{255}}) {
    const std::string file = "3RDPARTY.DAT";
    // The folder's name fills the rest of `length` after the root, its
    // backslashes and the file's name.
    ASSERT_LT(tree.root().size(), 200u) << tree.root();
    const std::string folder(length - tree.root().size() - 2 - file.size(), 'L');
    ASSERT_TRUE(CreateDirectoryA(tree.Host(folder).c_str(), nullptr));
    const std::string name = tree.Host(folder + "\\" + file);
    ASSERT_EQ(name.size(), length);

    EXPECT_EQ(Replace(name, "first\r\n"), 0) << length;
    EXPECT_EQ(Replace(name, "second\r\n"), 0) << length;
    EXPECT_EQ(tree.Read(folder + "/" + file), "second\r\n") << length;

    // A killed run's temporary file beside it goes at the next replacement.
    const std::wstring stale =
        L"\\\\?\\" + std::wstring(name.begin(), name.end()) + L".4294967293.1.tmp";
    HANDLE h = CreateFileW(stale.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << length;
    CloseHandle(h);
    EXPECT_EQ(Replace(name, "third\r\n"), 0) << length;
    EXPECT_EQ(GetFileAttributesW(stale.c_str()), INVALID_FILE_ATTRIBUTES) << length;

    platform::Files& sys = HostFiles();
    FileId f = platform::kNoFile;
    Replacement r;
    ASSERT_EQ(sys.CreateReplacement(name, &f, &r), 0) << length;
    EXPECT_GE(r.temp.size(), static_cast<std::size_t>(MAX_PATH)) << length;
    ASSERT_EQ(sys.Write(f, "half", 4), 0);
    sys.DiscardReplacement(f, r);
    EXPECT_EQ(tree.Read(folder + "/" + file), "third\r\n") << length;
    EXPECT_EQ(tree.List(folder), (std::vector<std::string>{file})) << length;
  }
}

// Temporary files that killed runs left beside a file go at its next
// replacement, once their process is gone, and so does one named with this
// process's id that this run did not make (an earlier process had the id);
// everything else stays: this run's own, one that a program has open,
// another file's, names of another form.
TEST(WinFiles, ReplacementRemovesStaleTemporaryFiles) {
  orvtest::GameTree tree;
  tree.Write("F.TXT", "old\r\n");
  const std::string own = std::to_string(GetCurrentProcessId());
  // Windows gives no process an id that is not a multiple of 4.
  const std::string gone = "4294967293";
  const std::vector<std::string> stale = {"F.TXT." + gone + ".1.tmp", "f.txt." + gone + ".12.TMP",
                                          "F.TXT." + own + ".900000.tmp"};
  std::vector<std::string> kept = {"F.TXT.4294967289.1.tmp", "G.TXT." + gone + ".1.tmp",
                                   "F.TXT." + gone + ".1.tmp.bak", "F.TXT." + gone + ".tmp",
                                   "F.TXT.x" + gone + ".1.tmp"};
  for (const std::string& name : stale) tree.Write(name, "half");
  for (const std::string& name : kept) tree.Write(name, "half");
  HANDLE open = CreateFileA(tree.Host("F.TXT.4294967289.1.tmp").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  // This run's own, written and closed, not yet put in place.
  platform::Files& sys = HostFiles();
  FileId f = platform::kNoFile;
  Replacement mine;
  ASSERT_EQ(sys.CreateReplacement(tree.Host("F.TXT"), &f, &mine), 0);
  ASSERT_EQ(sys.Close(f), 0);
  kept.push_back(mine.temp.substr(mine.temp.find_last_of('\\') + 1));

  EXPECT_EQ(Replace(tree.Host("F.TXT"), "new\r\n"), 0);
  CloseHandle(open);
  EXPECT_EQ(tree.Read("F.TXT"), "new\r\n");
  std::vector<std::string> left = kept;
  left.push_back("DOORS");
  left.push_back("F.TXT");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(tree.List(""), left);
  sys.DiscardReplacement(platform::kNoFile, mine);
}

TEST(WinFiles, AppendedBytesAreTruncatedBack) {
  orvtest::GameTree tree;
  tree.Write("LOG.TXT", "one\r\n");
  platform::Files& sys = HostFiles();
  FileId f = platform::kNoFile;
  std::uint64_t size = 0;
  ASSERT_EQ(sys.OpenAppend(tree.Host("LOG.TXT"), &f, &size), 0);
  EXPECT_EQ(size, 5u);
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  ASSERT_EQ(sys.Append(f, "two\r\n", 5, &start, &end), 0);
  EXPECT_EQ(start, 5u);
  EXPECT_EQ(end, 10u);
  sys.TruncateAppendedAndClose(f, start, end);
  EXPECT_EQ(tree.Read("LOG.TXT"), "one\r\n");
  // What another program appends after the open stays before the bytes
  // appended, and is kept when they are taken back.
  ASSERT_EQ(sys.OpenAppend(tree.Host("LOG.TXT"), &f, &size), 0);
  HANDLE other = CreateFileA(tree.Host("LOG.TXT").c_str(), FILE_APPEND_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(other, "mid\r\n", 5, &put, nullptr));
  CloseHandle(other);
  ASSERT_EQ(sys.Append(f, "two\r\n", 5, &start, &end), 0);
  EXPECT_EQ(start, 10u);
  EXPECT_EQ(end, 15u);
  EXPECT_EQ(tree.Read("LOG.TXT"), "one\r\nmid\r\ntwo\r\n");
  sys.TruncateAppendedAndClose(f, start, end);
  EXPECT_EQ(tree.Read("LOG.TXT"), "one\r\nmid\r\n");
  EXPECT_NE(sys.OpenAppend(tree.Host("NONE.TXT"), &f, &size), 0);
  EXPECT_FALSE(tree.Exists("NONE.TXT"));
}

TEST(WinFiles, NamesAreTheSystemsOwn) {
  orvtest::GameTree tree;
  tree.Write("DOORS/LORD/3RDPARTY.DAT", "x");
  platform::Files& sys = HostFiles();
  // The system ignores case; a new file keeps the name as given.
  FileId f = platform::kNoFile;
  ASSERT_EQ(sys.OpenRead(tree.Host("doors/lord/3rdParty.dat"), &f), 0);
  EXPECT_EQ(sys.Close(f), 0);
  EXPECT_EQ(Replace(tree.Host("DOORS\\LORD\\New.File"), "y"), 0);
  EXPECT_EQ(tree.List(orvtest::kLord),
            (std::vector<std::string>{"3RDPARTY.DAT", "IGMS", "New.File"}));
  // A folder is no file.
  EXPECT_NE(sys.OpenRead(tree.Host("DOORS"), &f), 0);
  EXPECT_NE(sys.Delete(tree.Host("DOORS")), 0);
  EXPECT_TRUE(tree.Exists("DOORS"));
}

// A name's bytes above 127 are characters of the OEM code page, as typed at
// the console: byte 0x99 is the O with two dots of code pages 437 and 850,
// not the trade mark sign that the ANSI code page 1252 makes of it.
TEST(WinFiles, NamesAreInTheOemCodePage) {
  if (GetOEMCP() != 437 && GetOEMCP() != 850) GTEST_SKIP() << "OEM code page " << GetOEMCP();
  orvtest::GameTree tree;
  platform::Files& sys = HostFiles();
  std::wstring wide_root(tree.root().begin(), tree.root().end());
  const std::wstring oem_folder = wide_root + L"\\L\u00D6RD";
  const std::wstring ansi_folder = wide_root + L"\\L\u2122RD";
  ASSERT_TRUE(CreateDirectoryW(oem_folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(ansi_folder.c_str(), nullptr));
  const std::string name = tree.root() + "\\L\x99RD\\3RDPARTY.DAT";

  EXPECT_EQ(Replace(name, "list\r\n"), 0);
  EXPECT_EQ(ReadThroughSystem(name), "list\r\n");
  EXPECT_NE(GetFileAttributesW((oem_folder + L"\\3RDPARTY.DAT").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW((ansi_folder + L"\\3RDPARTY.DAT").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(sys.Delete(name), 0);
  EXPECT_EQ(GetFileAttributesW((oem_folder + L"\\3RDPARTY.DAT").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(WinFiles, ProgramPathIsTheRunningProgram) {
  std::string path = HostProcess().ProgramPath();
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.substr(path.size() - 4), ".exe") << path;
  EXPECT_NE(AttributesOf(path), INVALID_FILE_ATTRIBUTES) << path;
}

}  // namespace
