// The interactive settings editor: one question per setting, then the save.
#pragma once

void EditSettings();
