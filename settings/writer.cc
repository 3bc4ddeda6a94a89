// The writer of ORVELT.CFG: three header lines, an empty line, then each
// setting in catalogue order, with a comment line before each group.
#include "settings/settings.h"

#include <iterator>

#include "common/version.h"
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

}  // namespace

bool SaveSettings(TextPiece path, const Settings& settings) {
  // Saves at the same time follow one another, each leaving a whole file.
  FileLock lock;
  if (!LockForChange(lock, path)) {
    TakeError();
    return false;
  }
  TextFile file;
  OpenForWriting(file, path);
  if (TakeError() != 0) return false;
  for (const char* line : kHeader) WriteLine(file, line);
  WriteLineEnd(file);
  const GroupComment* group = kGroups;
  for (int i = 1; i <= SettingCount(); ++i) {
    if (group != std::end(kGroups) && group->index == i) WriteLine(file, (group++)->text);
    std::int32_t value = GetSetting(settings, i);
    Text value_text = SettingIsSwitch(i) ? Text(value != 0 ? "yes" : "no") : NumberText(value);
    WriteLine(file, Join({SettingName(i), " = ", value_text}));
  }
  // The writes are not checked one by one: a failure among them stays
  // pending, and the close and this one look at it.
  CloseFile(file);
  return TakeError() == 0;
}
