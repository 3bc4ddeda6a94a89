// The end-to-end harness: see game_tree.h.
#include "tests/game_tree.h"

#ifdef _WIN32
#include <windows.h>

#include "tests/win_process.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orvtest {
namespace {

std::string Backslashed(std::string_view rel) {
  std::string out(rel);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

#ifdef _WIN32

// True while a live tree holds the folder FirstTreeRoot(). MakeTreeFolder() sets it and the
// destructor of that tree clears it, so trees made one after another all get the name that
// kDosOrvelt and kDosLord were built from.
bool first_in_use = false;

// Removes a tree, read-only files too (Windows deletes none).
void RemoveTree(const std::string& root) {
  std::error_code ec;
  // With an error code passed in, a missing root gives an empty range instead of an exception, so
  // this may be called for a folder that was never made.
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
    SetFileAttributesA(e.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(root, ec);
}

// A new empty folder for a tree, by its full name: FirstTreeRoot() when no
// other tree has it, else a name of its own.
std::string MakeTreeFolder() {
  if (!first_in_use) {
    // A folder of that name is left over from an earlier process that had
    // the same id.
    RemoveTree(FirstTreeRoot());
    if (CreateDirectoryA(FirstTreeRoot().c_str(), nullptr)) {
      first_in_use = true;
      return FirstTreeRoot();
    }
  }
  static unsigned counter = 0;
  for (int tries = 0; tries < 100; ++tries) {
    // The counter is not reset, so names run on (".1", ".2") through the life of the process. A
    // name already taken moves on to the next number; another error ends the loop, since a new
    // number would not cure it.
    std::string path = FirstTreeRoot() + "." + std::to_string(++counter);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

// One word of a command line, quoted so that the C runtime splits it back
// into exactly this word.
std::string Quoted(const std::string& word) {
  // An empty word falls through to the quoted form, because without quotes it would vanish from
  // the command line.
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes are special to the C runtime just before a quote, so they are held back until
    // the next character is known. For a\"b one backslash is pending at the quote: 1 * 2 + 1 = 3
    // are written, then the quote. Before another character they go out unchanged.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  // Backslashes at the end come before the closing quote and must be doubled, or the last would
  // escape it: a word ending in one backslash ends in two here.
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

#endif

}  // namespace

#ifdef _WIN32
const std::string& FirstTreeRoot() {
  // A static inside the function is set up on the first call, so the header's kDosOrvelt and
  // kDosLord can use it while globals are still being initialised.
  static const std::string root = [] {
    char temp[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n > MAX_PATH)
      return std::string("C:\\orvtree.") + std::to_string(GetCurrentProcessId());
    char full[32768];
    // The temporary path may hold short 8.3 names, so it is widened to the long form. A result of
    // 0 (failure) or one not below the buffer size (too small) falls back to the path as given.
    DWORD len = GetLongPathNameA(temp, full, sizeof full);
    std::string folder =
        len > 0 && len < sizeof full ? std::string(full, len) : std::string(temp, n);
    return folder + "orvtree." + std::to_string(GetCurrentProcessId());
  }();
  return root;
}
#endif

GameTree::GameTree() {
#ifdef _WIN32
  root_ = MakeTreeFolder();
#else
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/orvtree.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  // Links are resolved because tests compare paths under this root as text, and /tmp may itself be
  // a link.
  root_ = fs::canonical(pattern).string();
#endif
  MakeFolder(kOrvelt);
  // A cross build names the program by its host path ("/..."), which Windows
  // under Wine takes on the current drive, the host's root.
  fs::copy_file(ORVECFG_BINARY, Host(std::string(kOrvelt) + std::string(kProgram)));
}

GameTree::~GameTree() {
#ifdef _WIN32
  RemoveTree(root_);
  if (root_ == FirstTreeRoot()) first_in_use = false;
#else
  std::error_code ec;
  fs::remove_all(root_, ec);
#endif
}

std::string GameTree::Host(std::string_view rel) const {
#ifdef _WIN32
  return root_ + "\\" + Backslashed(rel);
#else
  return root_ + "/" + std::string(rel);
#endif
}

std::string GameTree::Dos(std::string_view rel) const {
#ifdef _WIN32
  return root_ + "\\" + Backslashed(rel);
#else
  return "C:\\" + Backslashed(rel);
#endif
}

void GameTree::Write(std::string_view rel, std::string_view bytes) const {
  std::string path = Host(rel);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::string GameTree::Read(std::string_view rel) const {
  std::ifstream f(Host(rel), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool GameTree::Exists(std::string_view rel) const { return fs::exists(Host(rel)); }

void GameTree::MakeFolder(std::string_view rel) const { fs::create_directories(Host(rel)); }

void GameTree::SetReadOnly(std::string_view rel) const {
#ifdef _WIN32
  DWORD attr = GetFileAttributesA(Host(rel).c_str());
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is taken out before the read-only bit is
  // added.
  SetFileAttributesA(Host(rel).c_str(), (attr & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY);
#else
  chmod(Host(rel).c_str(), 0444);
#endif
}

// The count starts at the file clock's own epoch, so compare results with each other and not with
// wall-clock time.
long long GameTree::ModTime(std::string_view rel) const {
  std::error_code ec;
  auto t = fs::last_write_time(Host(rel), ec);
  if (ec) return -1;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::vector<std::string> GameTree::List(std::string_view rel) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Host(rel)))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32

RunResult GameTree::Run(const std::vector<std::string>& args, std::string_view input) const {
  std::string in_path = Host(".stdin");
  std::string out_path = Host(".stdout");
  std::string err_path = Host(".stderr");
  // The input file has to exist before the handles are opened, as OPEN_EXISTING does not create
  // it.
  Write(".stdin", input);
  std::string program = Host(std::string(kOrvelt) + std::string(kProgram));
  std::string line = Quoted(program);
  for (const std::string& a : args) {
    line += ' ';
    line += Quoted(a);
  }

  RunResult r;
  HANDLE in = OpenInherited(in_path, GENERIC_READ, OPEN_EXISTING);
  HANDLE out = OpenInherited(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = OpenInherited(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION pi{};
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
      StartProcess(program.c_str(), line, in, out, err, 0, root_.c_str(), &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) r.code = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The handles are closed before the files are removed, since Windows can refuse to delete a file
  // that is still open.
  if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
  r.out = Read(".stdout");
  r.err = Read(".stderr");
  fs::remove(in_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return r;
}

#else

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

// The zero start and length lock the whole file, and F_SETLK fails at once instead of waiting. The
// lock belongs to this process: closing any other descriptor of the same file here, as reading it
// with GameTree::Read() would, drops it. The caller closes the returned descriptor.
int LockAsAnotherProgram(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR);
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (fd >= 0 && fcntl(fd, F_SETLK, &fl) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

Ran RunCommand(const std::vector<std::string>& command, const std::string& input,
               const char* drives, const std::string& cwd, const char* path_env,
               const std::function<void()>& in_child) {
  char pattern[] = "/tmp/orvrun.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return {};
  const std::string dir = pattern;
  // The temporary stream closes at the end of this statement, so the input is on disk before the
  // fork.
  std::ofstream(dir + "/in", std::ios::binary) << input;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open((dir + "/in").c_str(), O_RDONLY);
    int out = open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (drives != nullptr) {
      setenv("DOS_DRIVES", drives, 1);
    } else {
      unsetenv("DOS_DRIVES");
    }
    // Set before execvp, which searches the PATH of the current environment for the command.
    if (path_env != nullptr) setenv("PATH", path_env, 1);
    std::vector<std::string> words(command);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Run last, so dropped ids or lowered limits don't affect opening the capture files or
    // entering the folder.
    if (in_child) in_child();
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  // Output goes to files, not pipes, so the child can't block on a full pipe while the parent
  // waits here.
  waitpid(pid, &status, 0);
  Ran r;
  r.out = ReadBytes(dir + "/out");
  r.err = ReadBytes(dir + "/err");
  // A child ended by a signal gives 128 plus its number, as in a shell: SIGKILL (9) gives 137.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return r;
}

// Replaces the calling process, so call it after a fork. Mapping C to the root is what makes the
// names from Dos() lead to the files from Host().
void GameTree::ExecProgram(const std::vector<std::string>& args) const {
  std::string program = Host(std::string(kOrvelt) + std::string(kProgram));
  std::string drives = "C=" + root_;
  if (chdir(root_.c_str()) != 0) _exit(126);
  setenv("DOS_DRIVES", drives.c_str(), 1);
  std::vector<std::string> words(args);
  std::vector<char*> argv{program.data()};
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

RunResult GameTree::Run(const std::vector<std::string>& args, std::string_view input) const {
  return Run(args, input, nullptr);
}

RunResult GameTree::Run(const std::vector<std::string>& args, std::string_view input,
                        const std::function<void()>& in_child) const {
  // The capture files sit in the tree's root until the run ends, so two runs at once in one tree
  // would overwrite each other's.
  std::string in_path = Host(".stdin");
  std::string out_path = Host(".stdout");
  std::string err_path = Host(".stderr");
  Write(".stdin", input);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (in_child) in_child();
    ExecProgram(args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.out = Read(".stdout");
  r.err = Read(".stderr");
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  fs::remove(in_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return r;
}

#endif

// A line feed that already has a carriage return gets a second one, so pass text with bare line
// feeds.
std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::vector<std::string> WithProgram(std::vector<std::string> files) {
  files.emplace_back(kProgram);
  // Sorted by bytes as List() does, so on POSIX the lower-case "orvecfg" comes after "ORVELT.CFG".
  std::sort(files.begin(), files.end());
  return files;
}

std::string MenuScreen() {
  return Crlf("\nBrackenmor's Orvelt 1.0 set-up      orvelt folder: " + std::string(kDosOrvelt) +
              "\n" + std::string(66, '-') +
              "\n"
              "  C  Configure every setting (ORVELT.CFG)\n"
              "  I  Install into LORD (3RDPARTY.DAT)\n"
              "  U  Uninstall from LORD\n"
              "  R  Reset the orvelt (wipe ORVELT.DAT)\n"
              "  V  View the activity log (ORVELT.LOG)\n"
              "  Q  Quit\n") +
         "Choice [Q]: ";
}

}  // namespace orvtest
