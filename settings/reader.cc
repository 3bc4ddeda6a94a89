// The reader of ORVELT.CFG: free spacing and case, comment lines, any order,
// the last line of a setting wins; every one of the 33 settings must be there
// and valid. The first fault ends the reading with one message in LastError.
#include "settings/settings.h"

#include <climits>
#include <string_view>

#include "common/file_names.h"
#include "common/helpers.h"
#include "common/module_strings.h"
#include "platform/files.h"
#include "textio/numbers.h"
#include "textio/textfile.h"

namespace {

// The catalogue row whose name is exactly `key`, or 0. The first letter
// sorts out most rows before a name's length is taken.
int FindSetting(std::string_view key) {
  if (key.empty()) return 0;
  for (int i = 1; i <= kSettingCount; ++i) {
    const char* name = SettingsCatalogue[i - 1].name;
    if (name[0] == key[0] && key == name) return i;
  }
  return 0;
}

// Ends the reading at a faulty line.
bool Fault(TextFile& file, const Text& message) {
  LastError = message;
  CloseFile(file);
  TakeError();  // a failed close of a file only read changes nothing
  return false;
}

}  // namespace

bool LoadSettings(TextPiece path, Settings& settings, LoadProblem* problem) {
  LoadProblem ignored = LoadProblem::kNone;
  LoadProblem& how = problem != nullptr ? *problem : ignored;
  how = LoadProblem::kNone;

  SetDefaults(settings);
  bool seen[kSettingCount] = {};

  TextFile file;
  OpenForReading(file, path);
  if (int error = TakeError()) {
    how = platform::IsNotFound(error) ? LoadProblem::kMissing : LoadProblem::kUnreadable;
    LastError = Join({path, " is missing - run ORVECFG to make it."});
    return false;
  }

  // Counts every line read, wide enough that a message names the true line
  // however long the file is.
  int line_number = 0;
  while (!AtEnd(file)) {
    // A line that lies whole in the read buffer is read there; any other is
    // read into `line`.
    std::string_view whole;
    Text line;
    if (!TakeBufferedLine(file, &whole)) {
      line = ReadLine(file);
      whole = line.view();
    }
    if (line_number < INT_MAX) ++line_number;
    if (TakeError() != 0) {  // a read failed: go on as at the end of the file
      how = LoadProblem::kUnreadable;
      break;
    }
    std::string_view text = TrimmedView(whole);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;

    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      return Fault(file,
                   Join({kSettingsFileName, " line ", NumberText(line_number), ": no \"=\"."}));
    }
    Text key = UpperCase(TrimmedView(text.substr(0, equals)));
    Text value = UpperCase(TrimmedView(text.substr(equals + 1)));

    int row = FindSetting(key);
    if (row == 0) {
      return Fault(file, Join({kSettingsFileName, " line ", NumberText(line_number),
                               ": unknown setting \"", key, "\"."}));
    }
    std::int32_t number = 0;
    if (SettingIsSwitch(row)) {
      if (value == "YES" || value == "ON" || value == "1") {
        number = 1;
      } else if (value == "NO" || value == "OFF" || value == "0") {
        number = 0;
      } else {
        return Fault(file, Join({kSettingsFileName, ": ", key, " must be yes or no."}));
      }
    } else if (!TextToNumber(value, &number) || number < SettingMin(row) ||
               number > SettingMax(row)) {
      return Fault(file,
                   Join({kSettingsFileName, ": ", key, " must be a number from ",
                         NumberText(SettingMin(row)), " to ", NumberText(SettingMax(row)), "."}));
    }
    PutSetting(settings, row, number);
    seen[row - 1] = true;
  }
  // A read that fails while AtEnd fills the buffer ends the loop the same way.
  if (TakeError() != 0) how = LoadProblem::kUnreadable;
  CloseFile(file);
  TakeError();  // ignored

  for (int i = 1; i <= SettingCount(); ++i) {
    if (!seen[i - 1]) {
      LastError =
          Join({kSettingsFileName, ": the setting ", SettingName(i), " is missing - run ORVECFG."});
      return false;
    }
  }
  return true;
}
