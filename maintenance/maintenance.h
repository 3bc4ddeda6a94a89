// Game data maintenance: the reset of ORVELT.DAT and the activity log viewer.
#pragma once

void ResetGameData();
void ViewActivityLog();
