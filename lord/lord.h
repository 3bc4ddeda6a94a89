// Install into and uninstall from LORD's module list, with their reports.
#pragma once

#include "base/text.h"

bool InstallIntoLord(TextPiece folder);
bool UninstallFromLord(TextPiece folder);

// The LORD folder as the operator gave it (a host path, slashes, a relative
// name), by its DOS name: the name that the entry, the messages and the file
// calls use.
Text LordFolderName(TextPiece typed);
// Asked before an install changes anything: false, with one line on the
// console and the reason on standard error, when the orvelt folder's or the
// LORD folder's DOS name holds what no DOS name can (LORD could not run the
// entry). A folder on no drive is a host path that LORD will not find: that
// is said once on standard error, and the install may go on.
bool EntryLordCanRun(TextPiece folder);
// The same check for one DOS name (a folder ending in a backslash).
bool LordCanUseName(const Text& name);
