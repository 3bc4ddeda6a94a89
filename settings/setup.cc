// The program's own settings record: see setup.h.
#include "settings/setup.h"

#include "common/module_strings.h"

Settings SetupSettings;

namespace {
bool unreadable = false;
}

Text SettingsPath() { return Join({GameFolder, "ORVELT.CFG"}); }

bool LoadSetupSettings(LoadProblem* problem) {
  LoadProblem p = LoadProblem::kNone;
  bool ok = LoadSettings(SettingsPath(), SetupSettings, &p);
  unreadable = p == LoadProblem::kUnreadable;
  if (problem != nullptr) *problem = p;
  return ok;
}

bool SetupFileUnreadable() { return unreadable; }
