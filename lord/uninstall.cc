// Uninstall from LORD. TODO: fill in.
#include "lord/lord.h"

bool UninstallFromLord(std::string_view) { return false; }
