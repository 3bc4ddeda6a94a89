// LORD's module list 3RDPARTY.DAT in memory: 250 lines of up to 255
// characters in one block reserved at start, its reading and writing, and
// the recognition and making of this module's own entry.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/text.h"
#include "platform/files/files.h"
#include "textio/file_lock.h"

constexpr int kIgmCapacity = 250;
// The most bytes a list the table can take whole may hold: 250 lines of
// 255 characters with CR LF each, and a final Ctrl-Z. A load reads no
// further; a longer file is cut.
constexpr std::uint64_t kIgmListMaxBytes = kIgmCapacity * (Text::kMax + 2) + 1;

struct IgmListTable {
  // The reserved block: where each line ends (ends[k], counted from `chars`;
  // line k begins where line k - 1 ends), then room for 250 lines of 255
  // characters. The lines lie one after another (see bench/README.md,
  // "Untouched pages"); a run that never loads the list touches none of it.
  std::uint16_t* ends = nullptr;
  char* chars = nullptr;
  std::int16_t count = 0;
  // Set by LoadIgmList: the file held more than the table could take (more
  // than 250 lines, or a line longer than 255 characters).
  bool cut = false;
};

extern IgmListTable IgmList;

// Reserves the block of 250 lines for the whole run; false when it can't be had.
bool ReserveIgmList();
void ReleaseIgmList();
// Line k (0-based) of the table.
std::string_view IgmLine(int k);
// Puts `line` (its first 255 characters) after the last line of the table,
// which must have room.
void AddIgmLine(TextPiece line);
// Takes `n` lines from line k on out of the table; the lines after them move up.
void RemoveIgmLines(int k, int n);

constexpr std::string_view ModuleDisplayName = "`%Brackenmor's `0Orvelt";

Text UseLordFolder(TextPiece folder);
bool LoadIgmList(TextPiece path);
// LoadIgmList of the file held under `lock` (OpenLockedForReading).
bool LoadIgmList(TextPiece path, const FileLock& lock);
bool SaveIgmList(TextPiece path);
// SaveIgmList of a list loaded under a FileLock: the file is replaced only
// while it still has the stamp `as_read`; *changed tells when it had not.
bool SaveIgmList(TextPiece path, const platform::FileStamp& as_read, bool* changed);
bool IsModuleEntry(std::string_view line);
// The first line from line `from` on for which IsModuleEntry holds;
// IgmList.count when there is none.
int NextModuleEntry(int from);

// What one load, decision and save of the list came to.
enum class ListOutcome {
  kUnreadable,
  kTooLong,
  kEntryTooLong,
  kAlreadyIn,
  kNotIn,
  kUnwritable,
  kChanged,
  kSaved
};

// Saves the list loaded under the file's lock: kSaved, kChanged when another
// program changed the file after `as_read`, or kUnwritable.
ListOutcome SaveLockedIgmList(TextPiece path, const platform::FileStamp& as_read);

// Runs a job's load (LoadIgmList(path, lock)), decision and save
// (SaveLockedIgmList(path, lock.stamp)) of the list (`step`) under the lock
// of `path`; when another program changed the list meanwhile, the step runs
// again on the list as it is now, so that the job does what it would have
// done had it started after the other program. Leaves no error pending.
ListOutcome ChangeIgmList(const Text& path,
                          const std::function<ListOutcome(const FileLock&)>& step);
Text ModuleEntryLine(TextPiece folder);
