// The 33 settings of ORVELT.CFG: the catalogue of names, kinds and ranges,
// the settings record with its defaults and accessors by index (1 to 33), and
// the writer and reader of the file. Uses no console, so the game program can
// link it as it is.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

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

// How a false LoadSettings came about, for a caller that must not replace a
// file it could not read (setup.h). kUnreadable can also come with true, when a read
// failed only after all 33 settings had been found.
enum class LoadProblem {
  kNone,        // no open or read failed: true, or false for the contents
  kMissing,     // the file (or a folder or drive on its path) does not exist
  kUnreadable,  // the file is there but could not be opened or read whole
};

// Reads and checks the file into `settings`; false with LastError set.
bool LoadSettings(TextPiece path, Settings& settings, LoadProblem* problem = nullptr);
