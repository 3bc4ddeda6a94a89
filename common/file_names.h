// The files the program uses, named in one place: each name, and the path
// built from it and its folder (GameFolder for the module's own files,
// LordFolder for LORD's). Messages that name a file take the name from here.
#pragma once

#include <string_view>

#include "base/text.h"

// The game program, which LORD starts from the module list.
inline constexpr std::string_view kGameProgramFileName = "ORVELT.EXE";
inline constexpr std::string_view kSettingsFileName = "ORVELT.CFG";
// ORVELT.CFG as it was before a save replaced it, when it failed the check.
inline constexpr std::string_view kSettingsCopyFileName = "ORVELT.BAK";
inline constexpr std::string_view kGameDataFileName = "ORVELT.DAT";
inline constexpr std::string_view kActivityLogFileName = "ORVELT.LOG";
inline constexpr std::string_view kModuleListFileName = "3RDPARTY.DAT";
inline constexpr std::string_view kNewsFileName = "LOGNOW.TXT";

// GameFolder followed directly by the name.
Text SettingsFilePath();
Text SettingsCopyPath();
Text GameDataFilePath();
Text ActivityLogFilePath();
// LordFolder followed directly by the name.
Text ModuleListFilePath();
Text NewsFilePath();
