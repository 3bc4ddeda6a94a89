// The 33 settings of ORVELT.CFG: the catalogue of names, kinds and ranges,
// the settings record with its defaults and accessors by index (1 to 33), and
// the writer and reader of the file. Uses no console, so the game program can
// link it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"

struct TextFile;

enum class SettingKind : std::uint8_t { Number = 0, Switch = 1 };

struct SettingDef {
  const char* name;
  SettingKind kind;
  std::int32_t minimum;
  std::int32_t maximum;
};

constexpr int kSettingCount = 33;
constexpr int kNumberCount = 23;

extern const SettingDef SettingsCatalogue[kSettingCount];  // row i is SettingsCatalogue[i - 1]

struct Settings {
  std::int32_t numbers[kNumberCount];
  std::uint8_t switches[kSettingCount - kNumberCount];
};

void SetDefaults(Settings& settings);
constexpr int SettingCount() { return kSettingCount; }
bool SettingIsSwitch(int index);
const char* SettingName(int index);
std::int32_t SettingMin(int index);
std::int32_t SettingMax(int index);
std::int32_t GetSetting(const Settings& settings, int index);
void PutSetting(Settings& settings, int index, std::int32_t value);

// Writes the whole file; false when it could not be written.
bool SaveSettings(TextPiece path, const Settings& settings);

// What SaveSettingsKeeping did about the file it replaced.
enum class KeptCopy {
  kNone,     // there was none, or it passed the check: no copy
  kKept,     // it failed the check, and its bytes are at copy_path
  kTooLong,  // it was longer than kSettingsMaxBytes: nothing was replaced
};

// SaveSettings that first keeps the file it replaces, when that one is
// there and fails the check, as it is at `copy_path`. When the file cannot
// be read whole or the copy cannot be made, the file is not replaced and the
// result is false.
bool SaveSettingsKeeping(TextPiece path, const Settings& settings, TextPiece copy_path,
                         KeptCopy* kept);

// How a false LoadSettings came about, for a caller that must not replace a
// file it could not read (setup.h). kUnreadable can also come with true, when a read
// failed only after all 33 settings had been found.
enum class LoadProblem {
  kNone,        // no open or read failed: true, or false for the contents
  kMissing,     // the file (or a folder or drive on its path) does not exist
  kUnreadable,  // the file is there but could not be opened or read whole
};

// What is wrong with a file that was read whole but failed the check: the
// first fault, as the operator would put it.
enum class SettingsFault {
  kNone,
  kNoEquals,         // a line that is neither a comment nor NAME = value
  kUnknownSetting,   // no setting has the name before the "="
  kNotANumber,       // a number setting's value is no whole number
  kOutOfRange,       // a whole number outside the setting's range
  kNotYesOrNo,       // a switch's value is no yes/no word
  kTextAfterValue,   // a good value with more text behind it (a comment, a unit)
  kSettingsMissing,  // the file ended without some settings
  kTooLong,          // longer than kSettingsMaxBytes: read no further
};

// The most bytes a settings file is read for: far more than 33 settings
// with any comments a sysop writes, and a bound on the work a file of any
// size gives.
constexpr std::uint64_t kSettingsMaxBytes = 4 << 20;

// Everything a caller may want to tell about a false LoadSettings.
struct LoadReport {
  LoadProblem problem = LoadProblem::kNone;
  SettingsFault fault = SettingsFault::kNone;  // only with LoadProblem::kNone
  int line_number = 0;                         // the faulty line's
  Text line;                                   // the faulty line, trimmed
  int row = 0;                                 // the setting of a faulty value
  bool missing[kSettingCount] = {};            // kSettingsMissing: which (row - 1)
};

// Reads and checks the file into `settings`; false with LastError set and,
// unless `report` is nullptr, the reason in *report.
bool LoadSettings(TextPiece path, Settings& settings, LoadReport* report = nullptr);
// LoadSettings of a file the caller has opened for reading; it is closed.
bool ReadSettings(TextFile& file, Settings& settings, LoadReport* report = nullptr);
