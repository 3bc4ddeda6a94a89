// The settings catalogue, the record's defaults and its accessors by index.
#include "settings/settings.h"

namespace {

constexpr SettingKind N = SettingKind::Number;
constexpr SettingKind S = SettingKind::Switch;

// The default of each row, in catalogue order (switches: 1 for yes).
constexpr std::int32_t kDefaults[kSettingCount] = {
    180,                                    // TIMEOUTSECS
    2000000000,                             // MAXGOLD
    30000,                                  // MAXGEMS
    200,                                    // MAXFIGHTS
    20,                                     // MAXPFIGHTS
    40,                                     // FIGHTSOUTDAY
    2000000000,                             // MAXTRANSFER
    1000000,                                // TABLEMAXSTAKE
    250000,                                 // BONESMAXSTAKE
    2500,                                   // FORGEBASECOST
    5,                                      // FORGEPERDAY
    4,                                      // HEALCOSTPERHP
    25,                                     // WELLCOST
    5000,                                   // WISHGOLD
    10,                                     // WISHGEMS
    750,                                    // JOUSTPRIZE
    120,                                    // COFFINGOLD
    10,                                     // DESCENTSPERDAY
    1,                                      // RIDDLESPERDAY
    1,                                      // JOUSTSPERDAY
    1,                                      // WELLSPERDAY
    1,                                      // BLESSPERDAY
    1,                                      // ALEPERDAY
    1,          1, 1, 1, 1, 1, 1, 1, 1, 1,  // SOLAR to NEWS: every place on
};

bool InRange(int index) { return index >= 1 && index <= kSettingCount; }

}  // namespace

const SettingDef SettingsCatalogue[kSettingCount] = {
    {"TIMEOUTSECS", N, 60, 3600},
    {"MAXGOLD", N, 0, 2000000000},
    {"MAXGEMS", N, 0, 2000000000},
    {"MAXFIGHTS", N, 0, 30000},
    {"MAXPFIGHTS", N, 0, 30000},
    {"FIGHTSOUTDAY", N, 0, 30000},
    {"MAXTRANSFER", N, 1, 2000000000},
    {"TABLEMAXSTAKE", N, 1, 2000000000},
    {"BONESMAXSTAKE", N, 1, 2000000000},
    {"FORGEBASECOST", N, 0, 100000000},
    {"FORGEPERDAY", N, 0, 100},
    {"HEALCOSTPERHP", N, 0, 100000},
    {"WELLCOST", N, 0, 100000000},
    {"WISHGOLD", N, 0, 100000000},
    {"WISHGEMS", N, 0, 1000},
    {"JOUSTPRIZE", N, 0, 100000000},
    {"COFFINGOLD", N, 0, 100000000},
    {"DESCENTSPERDAY", N, 0, 100},
    {"RIDDLESPERDAY", N, 0, 10},
    {"JOUSTSPERDAY", N, 0, 10},
    {"WELLSPERDAY", N, 0, 10},
    {"BLESSPERDAY", N, 0, 10},
    {"ALEPERDAY", N, 0, 10},
    {"SOLAR", S, 0, 1},
    {"FORGE", S, 0, 1},
    {"COUNTINGHOUSE", S, 0, 1},
    {"TAVERN", S, 0, 1},
    {"CHAPEL", S, 0, 1},
    {"LISTS", S, 0, 1},
    {"WELL", S, 0, 1},
    {"CATACOMBS", S, 0, 1},
    {"RANKINGS", S, 0, 1},
    {"NEWS", S, 0, 1},
};

void SetDefaults(Settings& settings) {
  for (int i = 1; i <= kSettingCount; ++i) PutSetting(settings, i, kDefaults[i - 1]);
}

bool SettingIsSwitch(int index) {
  return InRange(index) && SettingsCatalogue[index - 1].kind == SettingKind::Switch;
}

const char* SettingName(int index) {
  return InRange(index) ? SettingsCatalogue[index - 1].name : "";
}

std::int32_t SettingMin(int index) {
  return InRange(index) ? SettingsCatalogue[index - 1].minimum : 0;
}

std::int32_t SettingMax(int index) {
  return InRange(index) ? SettingsCatalogue[index - 1].maximum : 0;
}

// Rows 1 to 23 are the number fields and rows 24 to 33 the switch bytes, in
// that order (the catalogue and the record are laid out alike).
std::int32_t GetSetting(const Settings& settings, int index) {
  if (!InRange(index)) return 0;
  if (index <= kNumberCount) return settings.numbers[index - 1];
  return settings.switches[index - kNumberCount - 1] != 0 ? 1 : 0;
}

void PutSetting(Settings& settings, int index, std::int32_t value) {
  if (!InRange(index)) return;
  if (index <= kNumberCount) {
    settings.numbers[index - 1] = value;
  } else {
    settings.switches[index - kNumberCount - 1] = value != 0 ? 1 : 0;
  }
}
