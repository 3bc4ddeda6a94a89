// The reset of the game data. TODO: fill in.
#include "maintenance/maintenance.h"

void ResetGameData() {}
