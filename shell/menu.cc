// The set-up menu. TODO: fill in.
#include "shell/menu.h"

int RunMenu() { return 0; }
