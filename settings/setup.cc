// The program's own settings record and its file: see setup.h.
#include "settings/setup.h"

#include "common/file_names.h"

// Each load records in one shared flag whether the file was unreadable, and saves consult it
// before writing.
Settings SetupSettings;

namespace {
bool found_unreadable = false;
}

bool LoadSetupSettings() {
  LoadProblem problem = LoadProblem::kNone;
  bool ok = LoadSettings(SettingsFilePath(), SetupSettings, &problem);
  // Set afresh by each load, so any other outcome, even another failure, lifts an earlier refusal.
  found_unreadable = problem == LoadProblem::kUnreadable;
  return ok;
}

bool MaySaveSetupSettings() { return !found_unreadable; }

bool SaveSetupSettings() {
  return MaySaveSetupSettings() && SaveSettings(SettingsFilePath(), SetupSettings);
}

void UseDefaultSetupSettings() {
  SetDefaults(SetupSettings);
  found_unreadable = false;
}
