// What is wrong with ORVELT.CFG: see settings_fault.h.
#include "shell/settings_fault.h"

#include <string_view>

#include "common/file_names.h"
#include "common/helpers.h"
#include "settings/setup.h"
#include "textio/numbers.h"
#include "textio/textfile.h"

namespace {

// How much of a line is shown; a longer one is cut, and ends in "...".
constexpr std::size_t kShownChars = 60;

// Text from the file as it is shown: a tab as a blank and every other
// control character as "?", so that the line cannot act on a terminal.
std::string Shown(std::string_view text) {
  bool cut = text.size() > kShownChars;
  if (cut) text = text.substr(0, kShownChars - 3);
  std::string out;
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    out += c == '\t' ? ' ' : code < 32 || code == 127 ? '?' : c;
  }
  return cut ? out + "..." : out;
}

std::string Range(int row) {
  return NumberText(SettingMin(row)).str() + " to " + NumberText(SettingMax(row)).str();
}

// "the setting NEWS is missing", "the settings WELLCOST and NEWS are missing".
std::string Missing(const LoadReport& report) {
  std::string names;
  int count = 0;
  for (int i = 1; i <= SettingCount(); ++i) count += report.missing[i - 1] ? 1 : 0;
  int listed = 0;
  for (int i = 1; i <= SettingCount(); ++i) {
    if (!report.missing[i - 1]) continue;
    ++listed;
    if (listed > 1) names += listed == count ? " and " : ", ";
    names += SettingName(i);
  }
  return count == 1 ? "the setting " + names + " is missing"
                    : "the settings " + names + " are missing";
}

// What is wrong with the faulty line.
std::string LineFault(const LoadReport& report) {
  std::string name = report.row != 0 ? SettingName(report.row) : "";
  switch (report.fault) {
    case SettingsFault::kNoEquals: return "neither a setting (NAME = value) nor a comment (; or #)";
    case SettingsFault::kUnknownSetting: {
      std::string_view line = report.line;
      std::string_view key = TrimmedView(line.substr(0, line.find('=')));
      return key.empty() ? "no setting name before the \"=\""
                         : "no setting is called " + Shown(key);
    }
    case SettingsFault::kNotANumber:
      return "not a number: " + name + " takes a whole number from " + Range(report.row);
    case SettingsFault::kOutOfRange: return "out of range: " + name + " takes " + Range(report.row);
    case SettingsFault::kNotYesOrNo: return "not a yes/no word: " + name + " takes yes or no";
    case SettingsFault::kTextAfterValue:
      return "text after the value: a comment takes a line of its own";
    case SettingsFault::kNone:
    case SettingsFault::kSettingsMissing:
    case SettingsFault::kTooLong: break;
  }
  return "";
}

}  // namespace

std::string SettingsFaultReason(const LoadReport& report) {
  if (report.fault == SettingsFault::kSettingsMissing) return Missing(report);
  if (report.fault == SettingsFault::kTooLong) {
    return "longer than " + std::to_string(kSettingsMaxBytes) +
           " bytes, which no valid settings file is; read no further";
  }
  return "line " + NumberText(report.line_number).str() + " \"" + Shown(report.line) +
         "\": " + LineFault(report);
}

void TellSettingsFault() {
  const LoadReport& report = LastSetupLoad();
  if (report.fault == SettingsFault::kNone) return;
  TellAboutFile(SettingsFilePath(), SettingsFaultReason(report));
}
