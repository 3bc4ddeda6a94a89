// The module strings: see module_strings.h.
#include "common/module_strings.h"

Text GameFolder;
Text LordFolder;
Text LastError;

void ResetModuleStrings() {
  GameFolder.clear();
  LordFolder.clear();
  LastError.clear();
}
