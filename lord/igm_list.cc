// LORD's module list in memory: see igm_list.h.
#include "lord/igm_list.h"

#include <new>

#include "common/file_names.h"
#include "common/helpers.h"
#include "common/module_strings.h"
#include "platform/system.h"
#include "textio/file_lock.h"
#include "textio/textfile.h"

IgmListTable IgmList;

bool ReserveIgmList() {
  void* block = platform::Sys().ReserveBlock(kIgmCapacity * sizeof(Text));
  if (block == nullptr) return false;
  IgmList.lines = static_cast<Text*>(block);
  IgmList.count = 0;
  IgmList.cut = false;
  return true;
}

void AddIgmLine(TextPiece line) { new (&IgmList.lines[IgmList.count++]) Text(line); }

void ReleaseIgmList() {
  if (IgmList.lines == nullptr) return;
  platform::Sys().ReleaseBlock(IgmList.lines);
  IgmList.lines = nullptr;
}

Text UseLordFolder(TextPiece folder) {
  LordFolder = folder;
  return ModuleListFilePath();
}

bool LoadIgmList(TextPiece path) {
  IgmList.count = 0;
  IgmList.cut = false;
  TextFile file;
  OpenForReading(file, path);
  if (TakeError() != 0) return false;
  while (!AtEnd(file) && IgmList.count < kIgmCapacity) {
    bool long_line = false;
    Text line = ReadLine(file, &long_line);
    if (ErrorPending()) break;
    if (long_line) IgmList.cut = true;
    AddIgmLine(line);
  }
  // A read that failed part way leaves only some of the file in the table:
  // no caller may write that back, so it counts as a failed load.
  if (TakeError() != 0) return false;
  if (!AtEnd(file)) IgmList.cut = true;
  CloseFile(file);
  return TakeError() == 0;
}

namespace {

bool WriteIgmList(TextFile& file) {
  if (TakeError() != 0) return false;
  for (int k = 0; k < IgmList.count; ++k) {
    WriteText(file, IgmList.lines[k]);
    WriteLineEnd(file);
  }
  CloseFile(file);
  return !ErrorPending();
}

}  // namespace

bool SaveIgmList(TextPiece path) {
  TextFile file;
  OpenForWriting(file, path);
  bool ok = WriteIgmList(file);
  TakeError();
  return ok;
}

bool SaveIgmList(TextPiece path, const platform::FileStamp& as_read, bool* changed) {
  TextFile file;
  OpenForReplacing(file, path, as_read);
  bool ok = WriteIgmList(file);
  *changed = TakeError() == kErrChanged;
  return ok;
}

ListOutcome SaveLockedIgmList(TextPiece path, const platform::FileStamp& as_read) {
  bool changed = false;
  if (SaveIgmList(path, as_read, &changed)) return ListOutcome::kSaved;
  return changed ? ListOutcome::kChanged : ListOutcome::kUnwritable;
}

ListOutcome ChangeIgmList(const Text& path, const std::function<ListOutcome(const platform::FileStamp&)>& step) {
  ListOutcome outcome = ListOutcome::kUnreadable;
  Change change = ChangeFile(path, [&](const platform::FileStamp& as_read) {
    outcome = step(as_read);
    return outcome != ListOutcome::kChanged;
  });
  if (change == Change::kNotLocked) outcome = ListOutcome::kUnreadable;
  if (change == Change::kKeptChanging) outcome = ListOutcome::kUnwritable;
  TakeError();
  return outcome;
}

bool IsModuleEntry(std::string_view line) {
  Text upper = UpperCase(line);
  std::string_view u = upper;
  if (u.find(kGameProgramFileName) != std::string_view::npos) return true;
  // The word without its extension, followed by a blank or last on the line,
  // counts only beside this copy's own folder.
  bool word = u.find("ORVELT ") != std::string_view::npos || u.ends_with("ORVELT");
  return word && u.find(UpperCase(GameFolder).view()) != std::string_view::npos;
}

Text ModuleEntryLine(TextPiece folder) {
  return Join({GameFolder, kGameProgramFileName, " * ", folder});
}
