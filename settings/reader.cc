// The reader of ORVELT.CFG: free spacing and case, comment lines, any order,
// the last line of a setting wins; every one of the 33 settings must be there
// and valid. The first fault ends the reading with one message in LastError.
#include "settings/settings.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "common/file_names.h"
#include "common/helpers.h"
#include "common/module_strings.h"
#include "platform/files/files.h"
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

// The value of a setting line, upper-cased, as the setting `row` takes it:
// true and *number, or false.
bool ValueOf(int row, std::string_view value, std::int32_t* number) {
  if (SettingIsSwitch(row)) {
    if (value == "YES" || value == "ON" || value == "1") {
      *number = 1;
    } else if (value == "NO" || value == "OFF" || value == "0") {
      *number = 0;
    } else {
      return false;
    }
    return true;
  }
  return TextToNumber(value, number) && *number >= SettingMin(row) && *number <= SettingMax(row);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Why `value` (trimmed, upper-cased), which the setting `row` does not
// take, is wrong. A good first word with more behind it is text after the
// value, unless a digit follows the blanks (a number written in groups, as
// 1 000); a string of decimal digits too long for 32 bits is out of range.
SettingsFault ValueFault(int row, std::string_view value) {
  std::size_t end = value.find_first_of(" \t;#=");
  std::int32_t number = 0;
  if (end != std::string_view::npos && ValueOf(row, value.substr(0, end), &number)) {
    std::string_view rest = TrimmedView(value.substr(end));
    if (rest.empty() || !IsDigit(rest[0])) return SettingsFault::kTextAfterValue;
  }
  if (SettingIsSwitch(row)) return SettingsFault::kNotYesOrNo;
  if (TextToNumber(value, &number)) return SettingsFault::kOutOfRange;
  std::string_view digits = value.substr(!value.empty() && (value[0] == '+' || value[0] == '-'));
  bool decimal = !digits.empty() && std::all_of(digits.begin(), digits.end(), IsDigit);
  return decimal ? SettingsFault::kOutOfRange : SettingsFault::kNotANumber;
}

// Ends the reading at a faulty line.
bool Fault(TextFile& file, const Text& message, LoadReport& report, SettingsFault fault,
           int line_number, std::string_view line, int row = 0) {
  LastError = message;
  report.fault = fault;
  report.line_number = line_number;
  report.line = line;
  report.row = row;
  CloseFile(file);
  DropError();  // a failed close of a file only read changes nothing
  return false;
}

}  // namespace

bool LoadSettings(TextPiece path, Settings& settings, LoadReport* report) {
  TextFile file;
  OpenForReading(file, path);
  if (int error = TakeError()) {
    SetDefaults(settings);
    if (report != nullptr) {
      *report = LoadReport{};
      report->problem =
          platform::IsNotFound(error) ? LoadProblem::kMissing : LoadProblem::kUnreadable;
    }
    LastError = Join({path, " is missing - run ORVECFG to make it."});
    return false;
  }
  return ReadSettings(file, settings, report);
}

bool ReadSettings(TextFile& file, Settings& settings, LoadReport* report) {
  LoadReport ignored;
  LoadReport& how = report != nullptr ? *report : ignored;
  how = LoadReport{};
  SetDefaults(settings);
  LimitRead(file, kSettingsMaxBytes);
  bool seen[kSettingCount] = {};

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
      how.problem = LoadProblem::kUnreadable;
      break;
    }
    if (PastLimit(file)) {
      return Fault(file, Join({kSettingsFileName, " is too long."}), how, SettingsFault::kTooLong,
                   line_number, "");
    }
    std::string_view text = TrimmedView(whole);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;

    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      return Fault(file,
                   Join({kSettingsFileName, " line ", NumberText(line_number), ": no \"=\"."}), how,
                   SettingsFault::kNoEquals, line_number, text);
    }
    Text key = UpperCase(TrimmedView(text.substr(0, equals)));
    Text value = UpperCase(TrimmedView(text.substr(equals + 1)));

    int row = FindSetting(key);
    if (row == 0) {
      return Fault(file,
                   Join({kSettingsFileName, " line ", NumberText(line_number),
                         ": unknown setting \"", key, "\"."}),
                   how, SettingsFault::kUnknownSetting, line_number, text);
    }
    std::int32_t number = 0;
    if (!ValueOf(row, value, &number)) {
      Text message =
          SettingIsSwitch(row)
              ? Join({kSettingsFileName, ": ", key, " must be yes or no."})
              : Join({kSettingsFileName, ": ", key, " must be a number from ",
                      NumberText(SettingMin(row)), " to ", NumberText(SettingMax(row)), "."});
      return Fault(file, message, how, ValueFault(row, value), line_number, text, row);
    }
    PutSetting(settings, row, number);
    seen[row - 1] = true;
  }
  // A read that fails while AtEnd fills the buffer ends the loop the same way.
  if (TakeError() != 0) how.problem = LoadProblem::kUnreadable;
  CloseFile(file);
  DropError();  // ignored

  int first_missing = 0;
  for (int i = 1; i <= SettingCount(); ++i) {
    if (seen[i - 1]) continue;
    if (first_missing == 0) first_missing = i;
    how.missing[i - 1] = true;
  }
  if (first_missing == 0) return true;
  LastError = Join({kSettingsFileName, ": the setting ", SettingName(first_missing),
                    " is missing - run ORVECFG."});
  // Settings a failed read left unseen are not missing from the file.
  if (how.problem == LoadProblem::kNone) how.fault = SettingsFault::kSettingsMissing;
  return false;
}
