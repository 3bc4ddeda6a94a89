// The three texts that live for the whole run: the orvelt folder, the LORD
// folder of the latest install or uninstall, and the settings reader's last
// complaint.
#pragma once

#include "base/text.h"

extern Text GameFolder;
extern Text LordFolder;
extern Text LastError;

// Empties all three, as at start-up.
void ResetModuleStrings();
