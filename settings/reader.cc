// The reader of ORVELT.CFG. TODO: fill in.
#include "settings/settings.h"

bool LoadSettings(std::string_view, Settings& settings, LoadProblem* problem) {
  SetDefaults(settings);
  if (problem != nullptr) *problem = LoadProblem::kMissing;
  return false;
}
