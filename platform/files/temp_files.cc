// The temporary files of replacements: see temp_files.h.
#include "platform/files/temp_files.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/interrupt_temps.h"

namespace platform {

namespace {

// The counters this run gave its temporary files, each with its target: a
// file of this process's id beside a target with none of them is an earlier
// process's, one that had the same id.
std::vector<std::pair<unsigned long, std::string>>& Made() {
  static std::vector<std::pair<unsigned long, std::string>> made;
  return made;
}

}  // namespace

int CreateTempBeside(const std::string& target, unsigned long process, int exists,
                     const std::function<int(const std::string& name)>& create, std::string* temp) {
  static unsigned long counter = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name =
        target + "." + std::to_string(process) + "." + std::to_string(++counter) + ".tmp";
    // Registered before it exists, so that no interrupt finds it there but
    // not registered; removing a name not yet made does no harm.
    RegisterTemp(name.c_str());
    int rc = create(name);
    if (rc == 0) {
      Made().emplace_back(counter, target);
      *temp = name;
      return 0;
    }
    UnregisterTemp(name.c_str());
    if (rc != exists) return rc;
  }
  return exists;
}

namespace {

// A number as the temporary files' names write it: decimal, no leading zero,
// below 2^32.
bool PlainNumber(std::string_view s, unsigned long* value) {
  if (s.empty() || s.size() > 10 || s[0] == '0') return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  *value = static_cast<unsigned long>(v);
  return true;
}

}  // namespace

unsigned long TempOwner(std::string_view rest, unsigned long* counter) {
  if (rest.size() < 5 || rest[0] != '.' || !rest.ends_with(".tmp")) return 0;
  rest.remove_prefix(1);
  rest.remove_suffix(4);
  std::size_t dot = rest.find('.');
  unsigned long process = 0;
  unsigned long number = 0;
  if (dot == std::string_view::npos || !PlainNumber(rest.substr(0, dot), &process) ||
      !PlainNumber(rest.substr(dot + 1), &number)) {
    return 0;
  }
  if (counter != nullptr) *counter = number;
  return process;
}

bool MadeByThisRun(const std::string& target, unsigned long counter) {
  for (const auto& [number, made_for] : Made()) {
    if (number == counter && made_for == target) return true;
  }
  return false;
}

}  // namespace platform
