// The program's entry: see entry.h.
#include "shell/entry.h"

#include "common/file_names.h"
#include "common/helpers.h"
#include "common/module_strings.h"
#include "lord/igm_list.h"
#include "lord/lord.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "settings/setup.h"
#include "shell/menu.h"
#include "shell/settings_fault.h"
#include "textio/console_lines.h"
#include "textio/textfile.h"

namespace {

// The folder of the program's own path: everything up to its last backslash,
// or ".\" when it has none. A path that was cut gives a folder marked cut,
// so no name built on it is ever opened.
Text FolderOf(TextPiece path) {
  Text folder = path;
  while (!folder.empty() && folder.back() != '\\') folder.pop_back();
  return folder.empty() ? Text(".\\") : folder;
}

// The LORD folder of INSTALL and UNINSTALL by its DOS name: word 2, in
// whatever form it was typed, or the default folder.
Text LordFolderWord(const std::vector<std::string_view>& words) {
  return LordFolderName(words.size() >= 3 ? TextPiece(words[2]) : TextPiece(DefaultLordFolder()));
}

int Defaults() {
  if (!SaveDefaultSetupSettings()) return kExitFailed;
  ConsoleWriteLine(Join({"Wrote ", SettingsFilePath()}));
  return kExitOk;
}

// `loaded` is the outcome of the start-up load, and SetupSettings still
// holds what it made of ORVELT.CFG: the job reads the file once. A file that
// is there but could not be read is refused the save, and the install does
// not go on; nor does it, with nothing changed, for names LORD could not run.
int Install(const std::vector<std::string_view>& words, bool loaded) {
  Text folder = LordFolderWord(words);
  if (!EntryLordCanRun(folder)) return kExitFailed;
  if (!loaded && !SaveSetupSettings()) return kExitFailed;
  return InstallIntoLord(folder) ? kExitOk : kExitFailed;
}

int Uninstall(const std::vector<std::string_view>& words) {
  return UninstallFromLord(LordFolderWord(words)) ? kExitOk : kExitFailed;
}

int Run(const std::vector<std::string_view>& words) {
  GameFolder = FolderOf(Text(platform::Proc().ProgramPath()));
  Text command = UpperCase(words.size() >= 2 ? Text(words[1]) : Text());
  // DEFAULTS writes the defaults whatever the file holds: it is not read.
  if (command == "DEFAULTS") return Defaults();
  bool loaded = LoadSetupSettings();
  if (!loaded) TellSettingsFault();
  // A file that failed part way leaves the values read before the fault;
  // INSTALL writes those, and every other job starts from the defaults.
  if (command == "INSTALL") return Install(words, loaded);
  if (!loaded) SetDefaults(SetupSettings);
  if (command == "UNINSTALL") return Uninstall(words);
  RunMenu();
  return kExitOk;
}

}  // namespace

int RunProgram(const std::vector<std::string_view>& words) {
  if (!platform::Proc().TrustedAsRoot()) return kExitFailed;
  platform::FileSys().ExpectNames({kSettingsFileName, kSettingsCopyFileName, kGameDataFileName,
                                   kActivityLogFileName, kModuleListFileName, kNewsFileName});
  platform::FileSys().NewJob();
  DropError();
  ResetModuleStrings();
  if (!ReserveIgmList()) return kExitNoMemory;
  int code = Run(words);
  ReleaseIgmList();
  DropError();
  return code;
}
