// The interactive settings editor. TODO: fill in.
#include "settings/editor.h"

void EditSettings() {}
