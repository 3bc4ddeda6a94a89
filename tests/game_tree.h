// The end-to-end harness: a fresh game tree in a temporary folder with the
// program copied into its orvelt folder, run either as a real process (Run)
// or in this process through a TestSystem (RunInProcess), its console and
// exit code captured and its files compared as bytes.
//
// On POSIX the program is copied as DOORS/LORD/IGMS/ORVELT/orvecfg and runs
// with DOS_DRIVES=C=<tree>, so it names its folder C:\DOORS\LORD\IGMS\ORVELT\.
// On Windows it is copied as ORVECFG.EXE and names its folder by the tree's
// real path. Dos(), DosOrvelt() and DosLord() give the names the program uses
// on either system; kDosOrvelt and kDosLord hold them for every tree made
// while no other tree is alive (on Windows such trees share one folder name
// per test process, FirstTreeRoot()).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_system.h"

namespace orvtest {

// Folders of the tree, relative to its root.
inline constexpr std::string_view kOrvelt = "DOORS/LORD/IGMS/ORVELT/";
inline constexpr std::string_view kLord = "DOORS/LORD/";
// kProgram is the program's file name in the orvelt folder; kDosOrvelt and
// kDosLord are the folders as the program names them, in a tree made while
// no other is alive (GameTree::DosOrvelt() and DosLord() give them for any
// tree).
#ifdef _WIN32
inline constexpr std::string_view kProgram = "ORVECFG.EXE";
const std::string& FirstTreeRoot();
inline const std::string kDosOrvelt = FirstTreeRoot() + "\\DOORS\\LORD\\IGMS\\ORVELT\\";
inline const std::string kDosLord = FirstTreeRoot() + "\\DOORS\\LORD\\";
#else
inline constexpr std::string_view kProgram = "orvecfg";
inline constexpr std::string_view kDosOrvelt = "C:\\DOORS\\LORD\\IGMS\\ORVELT\\";
inline constexpr std::string_view kDosLord = "C:\\DOORS\\LORD\\";
#endif

// The files the program keeps, relative to the tree's root, and the module
// list as the program names it in a tree made while no other is alive.
inline const std::string kCfg = std::string(kOrvelt) + "ORVELT.CFG";
inline const std::string kDat = std::string(kOrvelt) + "ORVELT.DAT";
inline const std::string kLog = std::string(kOrvelt) + "ORVELT.LOG";
inline const std::string kList = std::string(kLord) + "3RDPARTY.DAT";
inline const std::string kNews = std::string(kLord) + "LOGNOW.TXT";
inline const std::string kDosList = std::string(kDosLord) + "3RDPARTY.DAT";

struct RunResult {
  std::string out;
  std::string err;  // standard error, kept apart
  int code = -1;
};

class GameTree {
 public:
  GameTree();
  ~GameTree();
  GameTree(const GameTree&) = delete;
  GameTree& operator=(const GameTree&) = delete;

  // The tree's root and its paths as this system names them.
  const std::string& root() const { return root_; }
  std::string Host(std::string_view rel) const;
  // A path of the tree as the program names it: "C:\DOORS\LORD\" for
  // "DOORS/LORD/" on POSIX, the tree's own path with backslashes on Windows.
  std::string Dos(std::string_view rel) const;
  std::string DosOrvelt() const { return Dos(kOrvelt); }
  std::string DosLord() const { return Dos(kLord); }

  void Write(std::string_view rel, std::string_view bytes) const;
  std::string Read(std::string_view rel) const;  // "" when missing
  bool Exists(std::string_view rel) const;
  void MakeFolder(std::string_view rel) const;
  // Read-only as the system's platform layer sees it: the write bits cleared
  // on POSIX, the read-only attribute on Windows.
  void SetReadOnly(std::string_view rel) const;
  long long ModTime(std::string_view rel) const;  // nanoseconds, -1 when missing
  // Names in a folder of the tree, sorted.
  std::vector<std::string> List(std::string_view rel) const;

  // Runs the copied program with these words after word 0, feeding `input`.
  RunResult Run(const std::vector<std::string>& args, std::string_view input = "") const;
#ifndef _WIN32
  // The same, with `in_child` run in the child just before the program
  // starts (to drop ids or set limits); it ends the child with _exit on
  // failure.
  RunResult Run(const std::vector<std::string>& args, std::string_view input,
                const std::function<void()>& in_child) const;
  // In a child process: goes to the tree's root, maps drive C to it and
  // becomes the tree's program with these words (exit 126 or 127 when it
  // can't).
  [[noreturn]] void ExecProgram(const std::vector<std::string>& args) const;
#endif
  // Runs the program's entry in this process through `sys`, whose input and
  // output serve as the console. A TestSystem made without a program path
  // gets this tree's program. It lives in in_process.cc: a test program that
  // calls it links orv_in_process, and with it the whole program.
  int RunInProcess(TestSystem& sys, const std::vector<std::string>& args) const;

 private:
  std::string root_;
};

#ifndef _WIN32
// What a command run by RunCommand gave.
struct Ran {
  std::string out;
  std::string err;
  int code = -1;
};

// Runs `command` (its first word found as the shell would) with `input` on
// standard input, in the folder `cwd`, with DOS_DRIVES set to `drives`
// (unset when null) and PATH to `path_env` (unchanged when null), and with
// `in_child` run in the child just before the program starts; its standard
// output and error are kept apart.
Ran RunCommand(const std::vector<std::string>& command, const std::string& input,
               const char* drives, const std::string& cwd, const char* path_env = nullptr,
               const std::function<void()>& in_child = nullptr);

// Opens the host file `path` and takes its write lock, as another program
// does: the open file, or -1.
int LockAsAnotherProgram(const std::string& path);
#endif

// "a\nb\n" as "a\r\nb\r\n": expected console text and files written with CR LF.
std::string Crlf(std::string_view text);

// The menu screen and its Choice prompt, as the program shows it in a tree
// made while no other is alive.
std::string MenuScreen();

// What List(kOrvelt) gives when the orvelt folder holds `files` beside the
// program: the names with kProgram, sorted.
std::vector<std::string> WithProgram(std::vector<std::string> files);

}  // namespace orvtest
