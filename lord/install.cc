// Install into LORD: the module's pair of lines appended to 3RDPARTY.DAT and
// the opening announced in LORD's daily news.
#include "lord/lord.h"

#include "common/file_names.h"
#include "common/helpers.h"
#include "lord/igm_list.h"
#include "textio/file_lock.h"
#include "textio/console.h"
#include "textio/textfile.h"

namespace {

constexpr std::string_view kNewsLine1 = "  `2The gates of `%Orvelt Brackenmor `2stand open to all travellers!";
constexpr std::string_view kNewsLine2 = "                                 `2-`0=`2-`0=`2-`0=`2-";

// Appends the two news lines to LOGNOW.TXT when it exists. LORD owns that
// file, so it is never created, and a failure here is nobody's business but
// the file's: an append that fails is undone and nothing is said. Both
// lines go as one text, so that they reach the file in one write and
// another node's news can never land inside them.
void AnnounceOpening() {
  TextFile news;
  OpenForAppending(news, NewsFilePath());
  if (TakeError() != 0) return;
  WriteText(news, Join({kNewsLine1, "\r\n", kNewsLine2, "\r\n"}));
  CloseFile(news);
  TakeError();
}

// What one load, decision and save of the list came to.
enum class Outcome { kUnreadable, kAlreadyIn, kTooLong, kEntryTooLong, kUnwritable, kChanged, kAdded };

Outcome AddEntry(const Text& path, const Text& entry, const platform::FileStamp& as_read) {
  if (!LoadIgmList(path)) return Outcome::kUnreadable;
  for (int k = 0; k < IgmList.count; ++k) {
    if (IsModuleEntry(IgmList.lines[k])) return Outcome::kAlreadyIn;
  }
  // No room for the pair, or a file that was not read whole: writing it back
  // would lose the lines the table could not hold.
  if (IgmList.count + 2 > kIgmCapacity || IgmList.cut) return Outcome::kTooLong;
  // An entry cut short would name some other program for LORD to run.
  if (entry.cut()) return Outcome::kEntryTooLong;
  AddIgmLine(entry);
  AddIgmLine(ModuleDisplayName);
  bool changed = false;
  if (!SaveIgmList(path, as_read, &changed)) return changed ? Outcome::kChanged : Outcome::kUnwritable;
  return Outcome::kAdded;
}

}  // namespace

bool InstallIntoLord(TextPiece typed_folder) {
  Text folder = WithBackslash(typed_folder);
  Text path = UseLordFolder(folder);
  Text entry = ModuleEntryLine(folder);
  // Another program that changed the list meanwhile makes the job start
  // again on the list as it is now: a second install then finds the entry.
  Outcome outcome = Outcome::kUnreadable;
  Change change = ChangeFile(path, [&](const platform::FileStamp& as_read) {
    outcome = AddEntry(path, entry, as_read);
    return outcome != Outcome::kChanged;
  });
  if (change == Change::kNotLocked) outcome = Outcome::kUnreadable;
  if (change == Change::kKeptChanging) outcome = Outcome::kUnwritable;
  TakeError();

  switch (outcome) {
    case Outcome::kUnreadable:
      ConsoleWriteLine(Join({"Cannot read ", path, " - is ", folder, " your LORD folder?"}));
      return false;
    case Outcome::kAlreadyIn:
      ConsoleWriteLine(Join({"Brackenmor's Orvelt is already in ", path, "."}));
      return true;
    case Outcome::kTooLong:
      ConsoleWriteLine(Join({path, " is too long."}));
      return false;
    case Outcome::kEntryTooLong:
      ConsoleWriteLine(Join({"The orvelt folder's path is too long for ", path, "."}));
      return false;
    case Outcome::kUnwritable:
    case Outcome::kChanged:
      ConsoleWriteLine(Join({"Cannot write ", path, "."}));
      return false;
    case Outcome::kAdded:
      break;
  }
  ConsoleWriteLine(Join({"Added to ", path, ":"}));
  ConsoleWriteLine(Join({"  ", entry}));
  ConsoleWriteLine(Join({"  ", ModuleDisplayName}));
  AnnounceOpening();
  return true;
}
