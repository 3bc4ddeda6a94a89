// The writer of ORVELT.CFG: three header lines, an empty line, then each
// setting in catalogue order, with a comment line before each group.
#include "settings/settings.h"

#include <iterator>
#include <string>

#include "common/module_strings.h"
#include "common/version.h"
#include "platform/files/files.h"
#include "textio/file_lock.h"
#include "textio/numbers.h"
#include "textio/textfile.h"

namespace {

constexpr const char* kHeader[] = {
    "; Brackenmor's Orvelt " ORVECFG_VERSION " settings.  Made by ORVECFG; you may edit it.",
    "; Every setting must be here.  Gold amounts marked \"x level\" are multiplied",
    "; by the player's level.  Yes/no settings switch a place on or off.",
};

struct GroupComment {
  int index;  // the setting that opens the group
  const char* text;
};

constexpr GroupComment kGroups[] = {
    {1, "; minutes x 60 a player may sit idle before going back to LORD"},
    {2, "; the Counting House: most a player may keep there"},
    {6, "; forest + player fights a player may take out per day"},
    {7, "; largest single gold deposit or withdrawal"},
    {8, "; tavern tables: largest stake"},
    {10, "; Forge: gold x level x (times today + 1) per point; points per day"},
    {12, "; Chapel: gold x level per hit point healed"},
    {13, "; Well: coin cost x level; a wish gives gold x level, or gems"},
    {16, "; Lists: prize gold x level.  Catacomb coffer: gold x level (up to)"},
    {18, "; uses per day"},
    {24, "; places on (yes) or off (no); NEWS = write to LORD's daily happenings"},
};

// The whole file, header, group comments and settings, into `file`.
void WriteSettings(TextFile& file, const Settings& settings) {
  for (const char* line : kHeader) WriteLine(file, line);
  WriteLineEnd(file);
  const GroupComment* group = kGroups;
  for (int i = 1; i <= SettingCount(); ++i) {
    if (group != std::end(kGroups) && group->index == i) WriteLine(file, (group++)->text);
    std::int32_t value = GetSetting(settings, i);
    Text value_text = SettingIsSwitch(i) ? Text(value != 0 ? "yes" : "no") : NumberText(value);
    WriteLine(file, Join({SettingName(i), " = ", value_text}));
  }
}

// The bytes of the file `path` as the lock found it, in *bytes; *there is
// false when it is missing. False, with the error pending, when it is there
// but could not be read whole. Kept out of line, and its TextFile with it:
// see bench/README.md, "Stack depth".
[[gnu::noinline]] bool ReadOld(TextPiece path, const FileLock& lock, std::string* bytes,
                               bool* there) {
  *there = false;
  if (!lock.stamp.exists) return true;  // missing when the lock looked: nothing to read
  TextFile file;
  OpenLockedForReading(file, path, lock);
  int rc = TakeError();
  *there = rc == 0;
  if (rc != 0) {
    if (platform::IsNotFound(rc)) return true;
    SetError(rc);
    return false;
  }
  ReadRest(file, bytes, kSettingsMaxBytes);
  CloseFile(file);
  return !ErrorPending();
}

// Whether `bytes` pass the reader's check. The reader's message is not
// this job's: LastError stays as it was.
[[gnu::noinline]] bool PassesCheck(TextPiece path, const std::string& bytes) {
  Text complaint = LastError;
  TextFile file;
  OpenForReadingBytes(file, path, bytes);
  Settings read;
  bool ok = ReadSettings(file, read);
  DropError();
  LastError = complaint;
  return ok;
}

// `bytes` written to the file `path` by a replacement of its own.
[[gnu::noinline]] void WriteCopy(TextPiece path, const std::string& bytes) {
  TextFile file;
  OpenForWriting(file, path);
  WriteText(file, bytes);
  CloseFile(file);
}

}  // namespace

bool SaveSettings(TextPiece path, const Settings& settings) {
  // Saves at the same time follow one another, each leaving a whole file.
  FileLock lock;
  if (!LockForChange(lock, path)) {
    DropError();
    return false;
  }
  TextFile file;
  OpenForWriting(file, path);
  if (TakeError() != 0) return false;
  WriteSettings(file, settings);
  // The writes are not checked one by one: a failure among them stays
  // pending, and the close and this one look at it.
  CloseFile(file);
  return TakeError() == 0;
}

bool SaveSettingsKeeping(TextPiece path, const Settings& settings, TextPiece copy_path,
                         KeptCopy* kept) {
  bool saved = false;
  *kept = KeptCopy::kNone;
  Change change = ChangeFile(path, [&](const FileLock& lock) {
    std::string old;
    bool there = false;
    if (!ReadOld(path, lock, &old, &there)) {
      if (TakeError() == kErrTooLong) *kept = KeptCopy::kTooLong;
      return true;
    }
    bool keep = there && !PassesCheck(path, old);
    // The new file is made first: a file that cannot be replaced gets no
    // copy, as its failure stays pending. A copy that fails leaves its error
    // pending, and the close then puts nothing in place.
    TextFile file;
    OpenForReplacing(file, path, lock.stamp);
    WriteSettings(file, settings);
    if (keep) {
      WriteCopy(copy_path, old);
      if (!ErrorPending()) *kept = KeptCopy::kKept;
    }
    CloseFile(file);
    int rc = TakeError();
    saved = rc == 0;
    return rc != kErrChanged;
  });
  DropError();
  return saved && change == Change::kDone;
}
