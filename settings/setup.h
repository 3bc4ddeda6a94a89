// The program's own settings record and its file ORVELT.CFG, with the one
// rule between them: a file that a load found there but could not read may
// hold the operator's settings, so it is never replaced by what the program
// has instead. Every load and save of SetupSettings goes through here.
#pragma once

#include "settings/settings.h"

extern Settings SetupSettings;

// LoadSettings of ORVELT.CFG into SetupSettings, remembering whether the
// file was there but could not be read.
bool LoadSetupSettings();

// Why the last LoadSetupSettings answered false.
const LoadReport& LastSetupLoad();

// False when the last load found the file there but unreadable: a save
// would be refused.
bool MaySaveSetupSettings();

// SaveSettings of SetupSettings to ORVELT.CFG; false, without writing,
// while MaySaveSetupSettings() is false. A file there that fails the check
// is kept as ORVELT.BAK first (SaveSettingsKeeping), and standard error says
// so; when it cannot be kept, it is not replaced.
bool SaveSetupSettings();

// The defaults in SetupSettings, written to ORVELT.CFG whatever it holds,
// as the operator chose by name: no copy is kept.
bool SaveDefaultSetupSettings();
