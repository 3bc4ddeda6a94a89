// What both systems' consoles share: see console.h.
#include "platform/console/console.h"

namespace platform {

bool LocaleIsUtf8(std::string_view locale) {
  for (std::size_t i = 0; i < locale.size(); ++i) {
    // Past the end this gives 0, which matches no letter, so a name ending in "UT" is never
    // overread.
    auto lower = [&](std::size_t k) { return k < locale.size() ? locale[k] | 0x20 : 0; };
    if (lower(i) != 'u' || lower(i + 1) != 't' || lower(i + 2) != 'f') continue;
    std::size_t k = i + 3;
    if (k < locale.size() && locale[k] == '-') ++k;
    // In "en_US.UTF-16" the byte here is '1', so the search goes on.
    if (k < locale.size() && locale[k] == '8') return true;
  }
  return false;
}

}  // namespace platform
