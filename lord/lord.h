// Install into and uninstall from LORD's module list, with their reports.
#pragma once

#include <string_view>

bool InstallIntoLord(std::string_view folder);
bool UninstallFromLord(std::string_view folder);
