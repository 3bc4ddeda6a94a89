// The module strings: see module_strings.h.
#include "common/module_strings.h"

Text GameFolder;
Text LordFolder;
Text SettingsComplaint;

void ResetModuleStrings() {
  GameFolder.clear();
  LordFolder.clear();
  SettingsComplaint.clear();
}
