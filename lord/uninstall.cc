// Uninstall from LORD: every entry of this module removed from 3RDPARTY.DAT,
// each with the line that follows it.
#include "lord/lord.h"

#include <algorithm>

#include "common/file_names.h"
#include "common/helpers.h"
#include "lord/igm_list.h"
#include "textio/console.h"
#include "textio/file_lock.h"
#include "textio/textfile.h"

namespace {

// Removes line k (0-based) and the line after it, when there is one.
void RemovePair(int k) {
  for (int j = k; j + 2 < IgmList.count; ++j) IgmList.lines[j] = IgmList.lines[j + 2];
  IgmList.count = static_cast<std::int16_t>(std::max(IgmList.count - 2, k));
}

// What one load, decision and save of the list came to.
enum class Outcome { kUnreadable, kTooLong, kNotIn, kUnwritable, kChanged, kRemoved };

Outcome RemoveEntries(const Text& path, const platform::FileStamp& as_read) {
  if (!LoadIgmList(path)) return Outcome::kUnreadable;
  // An entry beyond what the table holds could be neither seen nor kept, so a
  // file that was not read whole is left alone.
  if (IgmList.cut) return Outcome::kTooLong;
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
  if (!found) return Outcome::kNotIn;
  bool changed = false;
  if (!SaveIgmList(path, as_read, &changed)) return changed ? Outcome::kChanged : Outcome::kUnwritable;
  return Outcome::kRemoved;
}

}  // namespace

bool UninstallFromLord(TextPiece typed_folder) {
  Text folder = WithBackslash(typed_folder);
  Text path = UseLordFolder(folder);
  // Another program that changed the list meanwhile makes the job start
  // again on the list as it is now.
  Outcome outcome = Outcome::kUnreadable;
  Change change = ChangeFile(path, [&](const platform::FileStamp& as_read) {
    outcome = RemoveEntries(path, as_read);
    return outcome != Outcome::kChanged;
  });
  if (change == Change::kNotLocked) outcome = Outcome::kUnreadable;
  if (change == Change::kKeptChanging) outcome = Outcome::kUnwritable;
  TakeError();

  switch (outcome) {
    case Outcome::kUnreadable:
      ConsoleWriteLine(Join({"Cannot read ", path, "."}));
      return false;
    case Outcome::kTooLong:
      ConsoleWriteLine(Join({path, " is too long."}));
      return false;
    case Outcome::kNotIn:
      ConsoleWriteLine(Join({"The orvelt is not in ", path, "."}));
      return true;
    case Outcome::kUnwritable:
    case Outcome::kChanged:
      ConsoleWriteLine(Join({"Cannot write ", path, "."}));
      return false;
    case Outcome::kRemoved:
      break;
  }
  ConsoleWriteLine(Join({"Removed from ", path, ".  Its files and ", kGameDataFileName, " are still here."}));
  return true;
}
