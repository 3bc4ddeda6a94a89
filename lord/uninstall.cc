// Uninstall from LORD: every entry of this module removed from 3RDPARTY.DAT,
// each with the line that follows it.
#include "lord/lord.h"

#include "common/file_names.h"
#include "common/helpers.h"
#include "lord/igm_list.h"
#include "textio/console_lines.h"
#include "textio/textfile.h"

namespace {

ListOutcome RemoveEntries(const Text& path, const FileLock& lock) {
  if (!LoadIgmList(path, lock)) return ListOutcome::kUnreadable;
  // An entry beyond what the table holds could be neither seen nor kept, so a
  // file that was not read whole is left alone.
  if (IgmList.cut) return ListOutcome::kTooLong;
  bool found = false;
  // The entry and the line after it, when there is one; the line moved into
  // place k is tested next.
  for (int k = NextModuleEntry(0); k < IgmList.count; k = NextModuleEntry(k)) {
    RemoveIgmLines(k, 2);
    found = true;
  }
  if (!found) return ListOutcome::kNotIn;
  return SaveLockedIgmList(path, lock.stamp);
}

}  // namespace

bool UninstallFromLord(TextPiece typed_folder) {
  Text folder = WithBackslash(typed_folder);
  Text path = UseLordFolder(folder);
  // Another program that changed the list meanwhile makes the job start
  // again on the list as it is now.
  ListOutcome outcome =
      ChangeIgmList(path, [&](const FileLock& lock) { return RemoveEntries(path, lock); });
  switch (outcome) {
    case ListOutcome::kUnreadable:
      ConsoleWriteLine(Join({"Cannot read ", path, "."}));
      return false;
    case ListOutcome::kTooLong: ConsoleWriteLine(Join({path, " is too long."})); return false;
    case ListOutcome::kNotIn:
      ConsoleWriteLine(Join({"The orvelt is not in ", path, "."}));
      return true;
    case ListOutcome::kEntryTooLong:  // outcomes of adding, not of removing
    case ListOutcome::kAlreadyIn:
    case ListOutcome::kUnwritable:
    case ListOutcome::kChanged: ConsoleWriteLine(Join({"Cannot write ", path, "."})); return false;
    case ListOutcome::kSaved: break;
  }
  ConsoleWriteLine(
      Join({"Removed from ", path, ".  Its files and ", kGameDataFileName, " are still here."}));
  return true;
}
