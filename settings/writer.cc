// The writer of ORVELT.CFG. TODO: fill in.
#include "settings/settings.h"

bool SaveSettings(std::string_view, const Settings&) { return false; }
