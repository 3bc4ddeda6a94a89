// The set-up menu: the screen, the one-letter choice and its job, shown
// again after every job until the operator chooses Q.
#include "shell/menu.h"

#include "common/helpers.h"
#include "common/module_strings.h"
#include "common/version.h"
#include "lord/lord.h"
#include "maintenance/maintenance.h"
#include "settings/editor.h"
#include "settings/settings.h"
#include "settings/setup.h"
#include "textio/console.h"
#include "textio/textfile.h"

namespace {

void ShowScreen() {
  ConsoleWriteLine("");
  ConsoleWriteLine(Join({"Brackenmor's Orvelt ", ORVECFG_VERSION, " set-up      orvelt folder: ", GameFolder}));
  ConsoleWriteLine(std::string(66, '-'));
  ConsoleWriteLine("  C  Configure every setting (ORVELT.CFG)");
  ConsoleWriteLine("  I  Install into LORD (3RDPARTY.DAT)");
  ConsoleWriteLine("  U  Uninstall from LORD");
  ConsoleWriteLine("  R  Reset the orvelt (wipe ORVELT.DAT)");
  ConsoleWriteLine("  V  View the activity log (ORVELT.LOG)");
  ConsoleWriteLine("  Q  Quit");
}

Text AskLordFolder() { return AskWithDefault("Your LORD folder", DefaultLordFolder()); }

void InstallSequence() {
  LoadProblem problem = LoadProblem::kNone;
  // A file that is there but could not be read is left alone: no message,
  // no save.
  if (!LoadSetupSettings(&problem) && problem != LoadProblem::kUnreadable) {
    ConsoleWriteLine("No valid ORVELT.CFG yet - writing the defaults (change them with C).");
    SaveSettings(SettingsPath(), SetupSettings);
  }
  InstallIntoLord(AskLordFolder());
}

}  // namespace

void RunMenu() {
  for (;;) {
    // Jobs take their own errors; one left pending would silence the screen
    // and make every later answer read as Enter, quitting unasked.
    TakeError();
    ShowScreen();
    Text answer = UpperCase(AskWithDefault("Choice", "Q"));
    switch (answer.empty() ? '\0' : answer[0]) {
      case 'C': EditSettings(); break;
      case 'I': InstallSequence(); break;
      case 'U': UninstallFromLord(AskLordFolder()); break;
      case 'R': ResetGameData(); break;
      case 'V': ViewActivityLog(); break;
      case 'Q': return;
      default: break;
    }
  }
}
