// Install into LORD: the module's pair of lines appended to 3RDPARTY.DAT and
// the opening announced in LORD's daily news.
#include "lord/lord.h"

#include "common/file_names.h"
#include "common/helpers.h"
#include "lord/igm_list.h"
#include "textio/console_lines.h"
#include "textio/textfile.h"

namespace {

constexpr std::string_view kNewsLine1 =
    "  `2The gates of `%Orvelt Brackenmor `2stand open to all travellers!";
constexpr std::string_view kNewsLine2 = "                                 `2-`0=`2-`0=`2-`0=`2-";

// Appends the two news lines to LOGNOW.TXT when it exists. LORD owns that
// file, so it is never created, and a failure here is nobody's business but
// the file's: an append that fails is undone and nothing is said. Both
// lines go as one text, so that they reach the file in one write and
// another node's news can never land inside them. Kept out of line: see
// bench/README.md, "Stack depth".
[[gnu::noinline]] void AnnounceOpening() {
  TextFile news;
  OpenForAppending(news, NewsFilePath());
  if (TakeError() != 0) return;
  WriteText(news, Join({kNewsLine1, "\r\n", kNewsLine2, "\r\n"}));
  CloseFile(news);
  DropError();
}

ListOutcome AddEntry(const Text& path, const Text& entry, const FileLock& lock) {
  if (!LoadIgmList(path, lock)) return ListOutcome::kUnreadable;
  if (NextModuleEntry(0) < IgmList.count) return ListOutcome::kAlreadyIn;
  // No room for the pair, or a file that was not read whole: writing it back
  // would lose the lines the table could not hold.
  if (IgmList.count + 2 > kIgmCapacity || IgmList.cut) return ListOutcome::kTooLong;
  // An entry cut short would name some other program for LORD to run.
  if (entry.cut()) return ListOutcome::kEntryTooLong;
  AddIgmLine(entry);
  AddIgmLine(ModuleDisplayName);
  return SaveLockedIgmList(path, lock.stamp);
}

}  // namespace

bool InstallIntoLord(TextPiece typed_folder) {
  Text folder = WithBackslash(typed_folder);
  Text path = UseLordFolder(folder);
  Text entry = ModuleEntryLine(folder);
  // Another program that changed the list meanwhile makes the job start
  // again on the list as it is now: a second install then finds the entry.
  ListOutcome outcome =
      ChangeIgmList(path, [&](const FileLock& lock) { return AddEntry(path, entry, lock); });
  switch (outcome) {
    case ListOutcome::kUnreadable:
      ConsoleWriteLine(Join({"Cannot read ", path, " - is ", folder, " your LORD folder?"}));
      return false;
    case ListOutcome::kAlreadyIn:
      ConsoleWriteLine(Join({"Brackenmor's Orvelt is already in ", path, "."}));
      return true;
    case ListOutcome::kTooLong: ConsoleWriteLine(Join({path, " is too long."})); return false;
    case ListOutcome::kEntryTooLong:
      ConsoleWriteLine(Join({"The orvelt folder's path is too long for ", path, "."}));
      return false;
    case ListOutcome::kNotIn:  // not an outcome of adding
    case ListOutcome::kUnwritable:
    case ListOutcome::kChanged: ConsoleWriteLine(Join({"Cannot write ", path, "."})); return false;
    case ListOutcome::kSaved: break;
  }
  ConsoleWriteLine(Join({"Added to ", path, ":"}));
  ConsoleWriteLine(Join({"  ", entry}));
  ConsoleWriteLine(Join({"  ", ModuleDisplayName}));
  AnnounceOpening();
  return true;
}
