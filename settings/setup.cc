// The program's own settings record and its file: see setup.h.
#include "settings/setup.h"

#include "common/file_names.h"
#include "textio/textfile.h"

// Loads and saves one shared settings record, keeping the last load's report beside it: an
// ordinary save consults that report first, while writing the defaults discards it.
Settings SetupSettings;

namespace {
LoadReport last_load;
}  // namespace

bool LoadSetupSettings() { return LoadSettings(SettingsFilePath(), SetupSettings, &last_load); }

const LoadReport& LastSetupLoad() { return last_load; }

bool MaySaveSetupSettings() { return last_load.problem != LoadProblem::kUnreadable; }

bool SaveSetupSettings() {
  if (!MaySaveSetupSettings()) return false;
  KeptCopy kept = KeptCopy::kNone;
  bool saved = SaveSettingsKeeping(SettingsFilePath(), SetupSettings, SettingsCopyPath(), &kept);
  if (kept == KeptCopy::kKept) {
    TellAboutFile(SettingsCopyPath(), Join({kSettingsFileName, " as it was, kept here"}));
  } else if (kept == KeptCopy::kTooLong) {
    TellAboutFile(SettingsFilePath(), "too long to keep a copy of; not replaced");
  }
  // Independent of `kept`: the copy is written before the new file is closed into place, so kKept
  // can come with false.
  return saved;
}

bool SaveDefaultSetupSettings() {
  SetDefaults(SetupSettings);
  // Reset before the write, so an earlier unreadable load stops blocking SaveSetupSettings even if
  // this write fails.
  last_load = LoadReport{};
  return SaveSettings(SettingsFilePath(), SetupSettings);
}
