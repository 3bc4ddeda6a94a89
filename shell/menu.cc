// The set-up menu: the screen, the one-letter choice and its job, shown
// again after every job until the operator chooses Q.
#include "shell/menu.h"

#include "common/file_names.h"
#include "common/helpers.h"
#include "common/module_strings.h"
#include "common/version.h"
#include "lord/lord.h"
#include "maintenance/maintenance.h"
#include "settings/editor.h"
#include "settings/setup.h"
#include "textio/console_lines.h"
#include "textio/textfile.h"

namespace {

void ShowScreen() {
  ConsoleWriteLine("");
  ConsoleWriteLine(
      Join({"Brackenmor's Orvelt ", ORVECFG_VERSION, " set-up      orvelt folder: ", GameFolder}));
  ConsoleWriteLine(std::string(66, '-'));
  ConsoleWriteLine(Join({"  C  Configure every setting (", kSettingsFileName, ")"}));
  ConsoleWriteLine(Join({"  I  Install into LORD (", kModuleListFileName, ")"}));
  ConsoleWriteLine("  U  Uninstall from LORD");
  ConsoleWriteLine(Join({"  R  Reset the orvelt (wipe ", kGameDataFileName, ")"}));
  ConsoleWriteLine(Join({"  V  View the activity log (", kActivityLogFileName, ")"}));
  ConsoleWriteLine("  Q  Quit");
}

// The answer by its DOS name, whatever form it was typed in.
Text AskLordFolder() {
  return LordFolderName(AskWithDefault("Your LORD folder", DefaultLordFolder()));
}

// Names LORD could not run change nothing: the orvelt folder's is looked at
// before anything is asked, the LORD folder's before the defaults are saved.
void InstallSequence() {
  if (!LordCanUseName(GameFolder)) return;
  // A file that is there but could not be read is left alone: no message,
  // no save.
  bool save = !LoadSetupSettings() && MaySaveSetupSettings();
  if (save) {
    ConsoleWriteLine(Join(
        {"No valid ", kSettingsFileName, " yet - writing the defaults (change them with C)."}));
  }
  Text folder = AskLordFolder();
  if (!EntryLordCanRun(folder)) return;
  if (save) SaveSetupSettings();
  InstallIntoLord(folder);
}

}  // namespace

void RunMenu() {
  for (;;) {
    // Jobs take their own errors; one left pending would silence the screen
    // and make every later answer read as Enter, quitting unasked.
    DropError();
    ShowScreen();
    Text answer = UpperCase(AskWithDefault("Choice", "Q"));
    platform::FileSys().NewJob();  // each choice finds its files afresh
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
