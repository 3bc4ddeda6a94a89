// The settings catalogue, the record's defaults and its accessors.
// TODO: fill in.
#include "settings/settings.h"

const SettingDef SettingsCatalogue[kSettingCount] = {};

void SetDefaults(Settings& settings) { settings = Settings{}; }
int SettingCount() { return kSettingCount; }
bool SettingIsSwitch(int index) { return index > kNumberCount; }
const char* SettingName(int) { return ""; }
std::int32_t SettingMin(int) { return 0; }
std::int32_t SettingMax(int) { return 0; }
std::int32_t GetSetting(const Settings&, int) { return 0; }
void PutSetting(Settings&, int, std::int32_t) {}
