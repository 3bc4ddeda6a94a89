// The interactive settings editor: one question per setting in catalogue
// order, with the value in SetupSettings as the default, then the save of
// ORVELT.CFG and one line about its outcome.
#include "settings/editor.h"

#include <cstdint>
#include <string>

#include "common/file_names.h"
#include "common/helpers.h"
#include "settings/settings.h"
#include "settings/setup.h"
#include "textio/console_lines.h"
#include "textio/numbers.h"
#include "textio/textfile.h"

namespace {

// True, with *value, when the answer suits the setting. Switches take only
// Y, N, YES and NO, although the reader also takes ON, OFF, 1 and 0.
bool Accept(int index, const Text& answer, std::int32_t* value) {
  if (SettingIsSwitch(index)) {
    Text word = UpperCase(answer);
    if (!(word == "Y" || word == "N" || word == "YES" || word == "NO")) return false;
    *value = word[0] == 'Y' ? 1 : 0;
    return true;
  }
  // Numbers are converted as typed, without upper-casing.
  std::int32_t n = 0;
  if (!TextToNumber(answer, &n) || n < SettingMin(index) || n > SettingMax(index)) return false;
  *value = n;
  return true;
}

// Asks for one setting until the answer is acceptable, then stores it. The
// question and the default stay the same however often it is asked.
void AskSetting(int index) {
  Text question;
  Text default_answer;
  if (SettingIsSwitch(index)) {
    question = Join({SettingName(index), " (place on?)"});
    default_answer = GetSetting(SetupSettings, index) != 0 ? "Y" : "N";
  } else {
    question = Join({SettingName(index), " (", NumberText(SettingMin(index)), "-",
                     NumberText(SettingMax(index)), ")"});
    default_answer = NumberText(GetSetting(SetupSettings, index));
  }
  for (;;) {
    std::int32_t value = 0;
    if (Accept(index, AskWithDefault(question, default_answer), &value)) {
      PutSetting(SetupSettings, index, value);
      return;
    }
    ConsoleWriteLine("  That won't do - try again.");
  }
}

// A save that will be refused is told before the first question, on
// standard error: the walk goes on as ever, and its answers stay in
// SetupSettings for a later walk.
void TellIfTheAnswersCannotBeSaved() {
  const char* kLost = "; the answers cannot be saved";
  if (!MaySaveSetupSettings()) {
    TellAboutFile(SettingsFilePath(),
                  std::string("could not be read, so it is not replaced") + kLost);
  } else if (int rc = MayReplaceFile(SettingsFilePath())) {
    TellAboutFile(SettingsFilePath(), ErrorWords(rc) + kLost);
  }
}

}  // namespace

void EditSettings() {
  TellIfTheAnswersCannotBeSaved();
  ConsoleWriteLine("");
  ConsoleWriteLine("Press Enter to keep a value.  Yes/no settings take Y or N.");
  for (int index = 1; index <= SettingCount(); ++index) AskSetting(index);
  // A file that the last load found unreadable is refused the save (see
  // setup.h); the answers stay in SetupSettings either way, for the next walk.
  if (SaveSetupSettings()) {
    ConsoleWriteLine(Join({"Saved ", kSettingsFileName, "."}));
  } else {
    ConsoleWriteLine(Join({"Could not write ", kSettingsFileName, "!"}));
  }
}
