// LORD's module list in memory. TODO: fill in.
#include "lord/igm_list.h"

#include <new>

#include "platform/system.h"

IgmListTable IgmList;

bool ReserveIgmList() {
  void* block = platform::Sys().ReserveBlock(kIgmCapacity * sizeof(Text));
  if (block == nullptr) return false;
  IgmList.lines = new (block) Text[kIgmCapacity];
  IgmList.count = 0;
  IgmList.cut = false;
  return true;
}

void ReleaseIgmList() {
  if (IgmList.lines == nullptr) return;
  platform::Sys().ReleaseBlock(IgmList.lines);
  IgmList.lines = nullptr;
}

Text UseLordFolder(std::string_view) { return Text(); }
bool LoadIgmList(std::string_view) { return false; }
bool SaveIgmList(std::string_view) { return false; }
bool IsModuleEntry(std::string_view) { return false; }
Text ModuleEntryLine(std::string_view) { return Text(); }
