// The seams in use: the host's, or stand-ins put in their place by a test.
#include "platform/system.h"

namespace platform {
namespace {
Files* files_in_use = nullptr;
Console* console_in_use = nullptr;
Process* process_in_use = nullptr;
std::string start_path;
}  // namespace

void SetStartPath(std::string_view path) { start_path = path; }
const std::string& StartPath() { return start_path; }

Files& FileSys() {
  if (files_in_use == nullptr) files_in_use = &HostFiles();
  return *files_in_use;
}

Console& Con() {
  if (console_in_use == nullptr) console_in_use = &HostConsole();
  return *console_in_use;
}

Process& Proc() {
  if (process_in_use == nullptr) process_in_use = &HostProcess();
  return *process_in_use;
}

Files* SetFiles(Files* files) {
  // Asked through the getter, so even a first call returns the host's object rather than null;
  // setting null brings the host back at the next use.
  Files* old = &FileSys();
  files_in_use = files;
  return old;
}

Console* SetConsole(Console* console) {
  Console* old = &Con();
  console_in_use = console;
  return old;
}

Process* SetProcess(Process* process) {
  Process* old = &Proc();
  process_in_use = process;
  return old;
}

bool LocaleIsUtf8(std::string_view locale) {
  for (std::size_t i = 0; i < locale.size(); ++i) {
    // Past the end this gives 0, which matches no letter, so a name ending in "ut" is safely
    // refused.
    auto lower = [&](std::size_t k) { return k < locale.size() ? locale[k] | 0x20 : 0; };
    if (lower(i) != 'u' || lower(i + 1) != 't' || lower(i + 2) != 'f') continue;
    std::size_t k = i + 3;
    // The hyphen is optional: in "en_US.UTF-8" the match starts at 6, k goes from 9 to 10 and
    // finds the 8.
    if (k < locale.size() && locale[k] == '-') ++k;
    if (k < locale.size() && locale[k] == '8') return true;
  }
  return false;
}

}  // namespace platform
