// Install into LORD. TODO: fill in.
#include "lord/lord.h"

bool InstallIntoLord(std::string_view) { return false; }
