// Install into and uninstall from LORD's module list, with their reports.
#pragma once

#include "base/text.h"

bool InstallIntoLord(TextPiece folder);
bool UninstallFromLord(TextPiece folder);
