// The program's own settings record and the path of its file.
#pragma once

#include "common/text.h"
#include "settings/settings.h"

extern Settings SetupSettings;

// GameFolder followed by ORVELT.CFG.
Text SettingsPath();

// LoadSettings of ORVELT.CFG into SetupSettings. Remembers whether the file
// was there but could not be read, so that the editor will not replace it.
bool LoadSetupSettings(LoadProblem* problem = nullptr);

// True while the last LoadSetupSettings found the file unreadable.
bool SetupFileUnreadable();
