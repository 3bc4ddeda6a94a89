// The activity log viewer. TODO: fill in.
#include "maintenance/maintenance.h"

void ViewActivityLog() {}
