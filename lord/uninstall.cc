// Uninstall from LORD: every entry of this module removed from 3RDPARTY.DAT,
// each with the line that follows it.
#include "lord/lord.h"

#include <algorithm>

#include "common/helpers.h"
#include "lord/igm_list.h"
#include "textio/console.h"

namespace {

// Removes line k (0-based) and the line after it, when there is one.
void RemovePair(int k) {
  for (int j = k; j + 2 < IgmList.count; ++j) IgmList.lines[j] = IgmList.lines[j + 2];
  IgmList.count = static_cast<std::int16_t>(std::max(IgmList.count - 2, k));
}

}  // namespace

bool UninstallFromLord(TextPiece typed_folder) {
  Text folder = WithBackslash(typed_folder);
  Text path = UseLordFolder(folder);
  if (!LoadIgmList(path)) {
    ConsoleWriteLine(Join({"Cannot read ", path, "."}));
    return false;
  }
  // An entry beyond what the table holds could be neither seen nor kept, so a
  // file that was not read whole is left alone.
  if (IgmList.cut) {
    ConsoleWriteLine(Join({path, " is too long."}));
    return false;
  }
  bool found = false;
  int k = 0;
  while (k < IgmList.count) {
    if (!IsModuleEntry(IgmList.lines[k])) {
      ++k;
      continue;
    }
    RemovePair(k);  // the line moved into place k is tested next
    found = true;
  }
  if (!found) {
    ConsoleWriteLine(Join({"The orvelt is not in ", path, "."}));
    return true;
  }
  if (!SaveIgmList(path)) {
    ConsoleWriteLine(Join({"Cannot write ", path, "."}));
    return false;
  }
  ConsoleWriteLine(Join({"Removed from ", path, ".  Its files and ORVELT.DAT are still here."}));
  return true;
}
