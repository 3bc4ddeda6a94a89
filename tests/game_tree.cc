// The end-to-end harness: see game_tree.h.
#include "tests/game_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "shell/entry.h"

namespace fs = std::filesystem;

namespace orvtest {

GameTree::GameTree() {
  char pattern[] = "/tmp/orvtree.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = fs::canonical(pattern).string();
  MakeFolder(kOrvelt);
  fs::copy_file(ORVECFG_BINARY, Host(std::string(kOrvelt) + "orvecfg"));
}

GameTree::~GameTree() {
  std::error_code ec;
  fs::remove_all(root_, ec);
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
  chmod(Host(rel).c_str(), 0444);
}

long long GameTree::ModTime(std::string_view rel) const {
  struct stat st;
  if (stat(Host(rel).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

std::vector<std::string> GameTree::List(std::string_view rel) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Host(rel))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

RunResult GameTree::Run(const std::vector<std::string>& args, std::string_view input) const {
  std::string in_path = root_ + "/.stdin";
  std::string out_path = root_ + "/.stdout";
  {
    std::ofstream in(in_path, std::ios::binary);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  std::string program = Host(std::string(kOrvelt) + "orvecfg");
  std::string drives = "C=" + root_;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    if (chdir(root_.c_str()) != 0) _exit(126);
    setenv("DOS_DRIVES", drives.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.out = Read(".stdout");
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  fs::remove(in_path);
  fs::remove(out_path);
  return r;
}

int GameTree::RunInProcess(TestSystem& sys, const std::vector<std::string>& args) const {
  setenv("DOS_DRIVES", ("C=" + root_).c_str(), 1);
  UseSystem use(sys);
  std::vector<std::string_view> words{"ORVECFG"};
  for (const std::string& a : args) words.push_back(a);
  return RunProgram(words);
}

std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace orvtest
