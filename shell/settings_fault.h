// What is wrong with ORVELT.CFG, told once at start-up on standard error
// when the file is there but fails the check: the line, and the fault as
// the operator would put it. Standard output is left as it is.
#pragma once

#include <string>

#include "settings/settings.h"

// The reason for a file that failed the check (report.fault not kNone), as
// one line: "line 7 "MAXGEMS = 30,000": not a number: ...", or the settings
// that are missing, by name.
std::string SettingsFaultReason(const LoadReport& report);

// Tells the last load's fault of ORVELT.CFG, if it found one.
void TellSettingsFault();
