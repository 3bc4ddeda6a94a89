// The narrow interface to the operating system, one seam per concern: the
// file calls (files.h), the console (console.h) and the process
// (process.h). Everything above this layer is portable; the two host
// systems and the tests' stand-ins stand behind the seams.
#pragma once

#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
