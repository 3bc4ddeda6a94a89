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

// False when the last load found the file there but unreadable: a save
// would be refused.
bool MaySaveSetupSettings();

// SaveSettings of SetupSettings to ORVELT.CFG; false, without writing,
// while MaySaveSetupSettings() is false.
bool SaveSetupSettings();

// The defaults in SetupSettings, chosen by the operator to replace the file
// whatever it holds: a save is allowed again.
void UseDefaultSetupSettings();
