// LORD's module list in memory: see igm_list.h.
#include "lord/igm_list.h"

#include <algorithm>
#include <cstring>

#include "base/chars.h"
#include "common/file_names.h"
#include "common/helpers.h"
#include "common/module_strings.h"
#include "platform/process/process.h"
#include "textio/file_lock.h"
#include "textio/textfile.h"

IgmListTable IgmList;

namespace {

// 250 ends of two bytes take 500 bytes; the characters follow them in the block and take at most
// 250 * 255 = 63750, which a 16-bit end can count.
constexpr std::size_t kEndsBytes = kIgmCapacity * sizeof(std::uint16_t);
static_assert(kIgmCapacity * Text::kMax <= 0xFFFF, "a line's end fits its 16 bits");

std::size_t LineStart(int k) { return k == 0 ? 0 : IgmList.ends[k - 1]; }

}  // namespace

bool ReserveIgmList() {
  void* block = platform::Proc().ReserveBlock(kEndsBytes + kIgmCapacity * Text::kMax);
  if (block == nullptr) return false;
  IgmList.ends = static_cast<std::uint16_t*>(block);
  IgmList.chars = static_cast<char*>(block) + kEndsBytes;
  IgmList.count = 0;
  IgmList.cut = false;
  return true;
}

std::string_view IgmLine(int k) {
  std::size_t start = LineStart(k);
  return std::string_view(IgmList.chars + start, IgmList.ends[k] - start);
}

void AddIgmLine(TextPiece line) {
  std::size_t start = LineStart(IgmList.count);
  std::size_t n = std::min(line.chars.size(), Text::kMax);
  std::memcpy(IgmList.chars + start, line.chars.data(), n);
  IgmList.ends[IgmList.count++] = static_cast<std::uint16_t>(start + n);
}

void RemoveIgmLines(int k, int n) {
  n = std::min(n, IgmList.count - k);
  if (n <= 0) return;
  std::size_t from = LineStart(k + n);
  std::size_t to = LineStart(k);
  std::size_t end = LineStart(IgmList.count);
  std::memmove(IgmList.chars + to, IgmList.chars + from, end - from);
  auto gap = static_cast<std::uint16_t>(from - to);
  for (int j = k; j + n < IgmList.count; ++j)
    IgmList.ends[j] = static_cast<std::uint16_t>(IgmList.ends[j + n] - gap);
  IgmList.count = static_cast<std::int16_t>(IgmList.count - n);
}

void ReleaseIgmList() {
  if (IgmList.ends == nullptr) return;
  platform::Proc().ReleaseBlock(IgmList.ends);
  IgmList.ends = nullptr;
  IgmList.chars = nullptr;
}

Text UseLordFolder(TextPiece folder) {
  LordFolder = folder;
  return ModuleListFilePath();
}

bool LoadIgmList(TextPiece path) {
  FileLock none;  // read by name
  return LoadIgmList(path, none);
}

bool LoadIgmList(TextPiece path, const FileLock& lock) {
  IgmList.count = 0;
  IgmList.cut = false;
  TextFile file;
  LimitRead(file, kIgmListMaxBytes);
  OpenLockedForReading(file, path, lock);
  if (TakeError() != 0) return false;
  while (IgmList.count < kIgmCapacity) {
    std::string_view whole;
    if (TakeBufferedLine(file, &whole)) {
      AddIgmLine(whole);
      continue;
    }
    if (AtEnd(file)) break;
    bool long_line = false;
    Text line = ReadLine(file, &long_line);
    if (ErrorPending()) break;
    if (long_line) IgmList.cut = true;
    AddIgmLine(line);
  }
  // A read that failed part way leaves only some of the file in the table:
  // no caller may write that back, so it counts as a failed load.
  if (TakeError() != 0) return false;
  if (!AtEnd(file) || PastLimit(file)) IgmList.cut = true;
  if (PastLimit(file)) {
    TellAboutFile(path, "longer than " + std::to_string(kIgmListMaxBytes) +
                            " bytes, which no list of 250 lines of 255 characters is; read no "
                            "further");
  }
  CloseFile(file);
  return TakeError() == 0;
}

namespace {

bool WriteIgmList(TextFile& file) {
  if (TakeError() != 0) return false;
  for (int k = 0; k < IgmList.count; ++k) WriteLine(file, IgmLine(k));
  CloseFile(file);
  return !ErrorPending();
}

}  // namespace

bool SaveIgmList(TextPiece path) {
  TextFile file;
  OpenForWriting(file, path);
  bool ok = WriteIgmList(file);
  DropError();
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

ListOutcome ChangeIgmList(const Text& path,
                          const std::function<ListOutcome(const FileLock&)>& step) {
  ListOutcome outcome = ListOutcome::kUnreadable;
  Change change = ChangeFile(path, [&](const FileLock& lock) {
    outcome = step(lock);
    return outcome != ListOutcome::kChanged;
  });
  if (change == Change::kKeptChanging) outcome = ListOutcome::kUnwritable;
  // A lock that another program held for the whole wait is on a list that
  // is there to read: it could not be changed. Any other failure to lock
  // is one to find the list.
  int rc = TakeError();
  if (change == Change::kNotLocked)
    outcome = rc == platform::kErrLocked ? ListOutcome::kUnwritable : ListOutcome::kUnreadable;
  return outcome;
}

namespace {

// Whether "ORVELT" stands in `line` in any case: both ways of naming the
// module hold it, and this look alone turns away most lines of a busy list
// without an upper-cased copy. The search goes by the word's V, a letter
// other modules' lines seldom hold, in each case.
bool NamesOrvelt(std::string_view line) {
  constexpr std::string_view kWord = "ORVELT";
  constexpr std::size_t kV = 2;  // where the V stands in the word
  for (char v : {'V', 'v'}) {
    for (std::size_t at = kV; at + kWord.size() - kV <= line.size(); ++at) {
      const void* hit =
          std::memchr(line.data() + at, v, line.size() - (kWord.size() - kV) - at + 1);
      if (hit == nullptr) break;
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - line.data());
      std::size_t k = 0;
      while (k < kWord.size() && UpperChar(line[at - kV + k]) == kWord[k]) ++k;
      if (k == kWord.size()) return true;
    }
  }
  return false;
}

}  // namespace

bool IsModuleEntry(std::string_view line) {
  if (!NamesOrvelt(line)) return false;
  Text upper = UpperCase(line);
  std::string_view u = upper;
  if (u.find(kGameProgramFileName) != std::string_view::npos) return true;
  // The word without its extension, followed by a blank or last on the line,
  // counts only beside this copy's own folder.
  bool word = u.find("ORVELT ") != std::string_view::npos || u.ends_with("ORVELT");
  return word && u.find(UpperCase(GameFolder).view()) != std::string_view::npos;
}

int NextModuleEntry(int from) {
  // Only a line with a V or v in it can name the module: the whole table is
  // searched for the next of each, and a line is looked at only where one
  // lies. Most lines of a busy list hold neither.
  const char* chars = IgmList.chars;
  const std::size_t end = LineStart(IgmList.count);
  auto next = [&](char letter, std::size_t at) {
    const void* hit = std::memchr(chars + at, letter, end - at);
    return hit == nullptr ? end : static_cast<std::size_t>(static_cast<const char*>(hit) - chars);
  };
  int k = from;
  std::size_t at = LineStart(k);
  std::size_t upper = next('V', at);
  std::size_t lower = next('v', at);
  while (k < IgmList.count) {
    std::size_t hit = std::min(upper, lower);
    if (hit == end) break;
    while (IgmList.ends[k] <= hit) ++k;  // the line that holds it
    if (IsModuleEntry(IgmLine(k))) return k;
    at = IgmList.ends[k];
    ++k;
    if (upper < at) upper = next('V', at);
    if (lower < at) lower = next('v', at);
  }
  return IgmList.count;
}

// The cut at 255 characters falls on the end of `folder` first, so the program name that
// IsModuleEntry looks for stays whole unless the game folder itself nearly fills the line.
Text ModuleEntryLine(TextPiece folder) {
  return Join({GameFolder, kGameProgramFileName, " * ", folder});
}
