// The seams in use: the host's, or stand-ins put in their place by a test.
#include "platform/system.h"

namespace platform {
namespace {
Files* files_in_use = nullptr;
Console* console_in_use = nullptr;
Process* process_in_use = nullptr;
}  // namespace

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

}  // namespace platform
