// The files the program uses: see file_names.h.
#include "common/file_names.h"

#include "common/module_strings.h"

// No separator is put in, so the folder must already end in a backslash; it is read at each call,
// so a later change of folder counts.
Text SettingsFilePath() { return Join({GameFolder, kSettingsFileName}); }
Text SettingsCopyPath() { return Join({GameFolder, kSettingsCopyFileName}); }
Text GameDataFilePath() { return Join({GameFolder, kGameDataFileName}); }
Text ActivityLogFilePath() { return Join({GameFolder, kActivityLogFileName}); }
Text ModuleListFilePath() { return Join({LordFolder, kModuleListFileName}); }
Text NewsFilePath() { return Join({LordFolder, kNewsFileName}); }
