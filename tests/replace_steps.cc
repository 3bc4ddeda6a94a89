// A test helper for Windows: a replacement of a file through the host
// system that ends its own process (exit code 9, as a kill would) at one
// step, leaving whatever that step left.
//   replace_steps <target> <file with the new bytes> <step>
// Steps: created (the new file made), written, closed (written, flushed and
// closed), renaming (inside the commit, while the old file is held open by
// this process without sharing its deletion, the new file open for its
// rename), renamed (the commit done).
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/system.h"

namespace {

[[noreturn]] void Stop() {
  TerminateProcess(GetCurrentProcess(), 9);
  ExitProcess(9);
}

DWORD WINAPI StopSoon(void*) {
  Sleep(500);
  Stop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string target = argv[1];
  const std::string step = argv[3];
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();

  platform::Files& sys = platform::HostFiles();
  platform::FileId f = platform::kNoFile;
  platform::Replacement r;
  if (sys.CreateReplacement(target, &f, &r) != 0) return 3;
  if (step == "created") Stop();
  if (sys.Write(f, data.data(), data.size()) != 0) return 4;
  if (step == "written") Stop();
  if (sys.Sync(f) != 0 || sys.Close(f) != 0) return 5;
  if (step == "closed") Stop();
  if (step == "renaming") {
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 6;
    CreateThread(nullptr, 0, StopSoon, nullptr, 0, nullptr);
  }
  if (sys.CommitReplacement(r) != 0) return 7;
  if (step == "renamed") Stop();
  return 8;
}
