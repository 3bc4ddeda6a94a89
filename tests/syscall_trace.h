// A small system-call tracer for tests (Linux, ptrace): runs the tree's
// program and records every call that names a file by a path, with the path
// made whole from the folder descriptor it is relative to, and every end of
// a folder listing. What a test reads from it is which names a job looks
// up, how often, and how.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/game_tree.h"

namespace orvtest {

struct NamedCall {
  long nr = 0;            // the system call's number (SYS_openat, ...)
  const char* word = "";  // what it does with the file: "open", "stat", ... (LookUps)
  std::string path;       // whole: the folder descriptor's path joined to the name
  std::string name;       // as the program passed it
  bool relative = false;  // given relative to a folder descriptor, not the working folder
  bool by_fd = false;     // the process's own descriptor by its /proc name: no look-up of a name
  long ret = 0;
};

struct Trace {
  bool traced = false;                // the system let this process trace its child
  bool ok = false;                    // the program ran to its end under the tracer
  int code = -1;                      // its exit code
  std::vector<NamedCall> named;       // in the order made, after the program's exec
  std::vector<std::string> listings;  // a folder's path each time a listing of it ended
  std::string err;                    // what it wrote on standard error
};

// Runs the tree's program with these words (standard input and output
// /dev/null, standard error kept in `err`) under the tracer. `at_entry`, when given, is called with
// the number of each call the program makes, at its entry: the program waits meanwhile, so that
// what it does there comes at that very point. `on_call`, when given, is given each call that named
// a file as it returns, with the program stopped there.
Trace TraceProgram(const GameTree& tree, const std::vector<std::string>& args,
                   const std::function<void(long nr)>& at_entry = nullptr,
                   const std::function<void(pid_t, const NamedCall&)>& on_call = nullptr);

// What the calls of `t` that looked up `path` by a name did, in order, a
// word each: "open", "stat", "rename", "unlink", "access" or "other" (a
// rename counts for either of its names). "" when none did.
std::string LookUps(const Trace& t, const std::string& path);

}  // namespace orvtest
