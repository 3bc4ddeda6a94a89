// Install into LORD: the module's pair of lines appended to 3RDPARTY.DAT and
// the opening announced in LORD's daily news.
#include "lord/lord.h"

#include "common/helpers.h"
#include "lord/igm_list.h"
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
  OpenForAppending(news, LordPath("LOGNOW.TXT"));
  if (TakeError() != 0) return;
  WriteText(news, Join({kNewsLine1, "\r\n", kNewsLine2, "\r\n"}));
  CloseFile(news);
  TakeError();
}

}  // namespace

bool InstallIntoLord(TextPiece typed_folder) {
  Text folder = WithBackslash(typed_folder);
  Text path = UseLordFolder(folder);
  if (!LoadIgmList(path)) {
    ConsoleWriteLine(Join({"Cannot read ", path, " - is ", folder, " your LORD folder?"}));
    return false;
  }
  for (int k = 0; k < IgmList.count; ++k) {
    if (IsModuleEntry(IgmList.lines[k])) {
      ConsoleWriteLine(Join({"Brackenmor's Orvelt is already in ", path, "."}));
      return true;
    }
  }
  // No room for the pair, or a file that was not read whole: writing it back
  // would lose the lines the table could not hold.
  if (IgmList.count + 2 > kIgmCapacity || IgmList.cut) {
    ConsoleWriteLine(Join({path, " is too long."}));
    return false;
  }
  Text entry = ModuleEntryLine(folder);
  // An entry cut short would name some other program for LORD to run.
  if (entry.cut()) {
    ConsoleWriteLine(Join({"The orvelt folder's path is too long for ", path, "."}));
    return false;
  }
  IgmList.lines[IgmList.count] = entry;
  IgmList.lines[IgmList.count + 1] = ModuleDisplayName;
  IgmList.count = static_cast<std::int16_t>(IgmList.count + 2);
  if (!SaveIgmList(path)) {
    ConsoleWriteLine(Join({"Cannot write ", path, "."}));
    return false;
  }
  ConsoleWriteLine(Join({"Added to ", path, ":"}));
  ConsoleWriteLine(Join({"  ", entry}));
  ConsoleWriteLine(Join({"  ", ModuleDisplayName}));
  AnnounceOpening();
  return true;
}
