// The temporary file of a replacement, alike on both systems: made under a
// fresh name beside its target and registered for removal on interrupt,
// and told from another process's by its name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace platform {

// Creates a temporary file beside `target`, named after it, the process
// `process` and a counter, trying up to 100 names until one is new.
// `create` makes the file under the name it is given, only if the name is
// new: 0, `exists` when the name is taken, or another error, which ends the
// tries. Each name is registered for removal on interrupt before the file
// is made. On success *temp is its name.
int CreateTempBeside(const std::string& target, unsigned long process, int exists,
                     const std::function<int(const std::string& name)>& create, std::string* temp);

// The process whose temporary file a name beside a target is, as
// CreateTempBeside names them: `rest` is what follows the target's name,
// ".<process>.<counter>.tmp" with both numbers in plain decimal (no leading
// zero, below 2^32); 0 for anything else. The counter goes to *counter.
unsigned long TempOwner(std::string_view rest, unsigned long* counter = nullptr);

// Whether this run's CreateTempBeside made the temporary file of `target`
// with `counter`: a file named with this process's id and no such counter
// was left by an earlier process that had the same id.
bool MadeByThisRun(const std::string& target, unsigned long counter);
}  // namespace platform
