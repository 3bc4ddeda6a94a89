// The table of temporary files to remove on interrupt: a path as long as a
// slot holds is kept whole, and a longer one is left out rather than spill
// into the next slot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/interrupt_temps.h"

namespace {

std::vector<std::string> registered;

// The registered paths, a long one told by its length and first byte.
std::vector<std::string> Registered() {
  registered.clear();
  platform::RemoveRegisteredTemps([](const char* path, const platform::TempPlace*) {
    std::string p = path;
    registered.push_back(p.size() <= 16 ? p : std::to_string(p.size()) + " x " + p[0]);
  });
  return registered;
}

TEST(InterruptTemps, LongestPathKeptWholeAndLongerLeftOut) {
  const std::string longest(4095, 'a');  // with its NUL, the 4096 bytes of a slot
  const std::string longer(4096, 'b');
  ASSERT_EQ(Registered(), std::vector<std::string>{});
  // The first slot free and the second one taken: a path that spilled over
  // the first would cut the second one's short.
  platform::RegisterTemp("first");
  platform::RegisterTemp("second");
  platform::UnregisterTemp("first");
  platform::RegisterTemp(longer.c_str());
  EXPECT_EQ(Registered(), std::vector<std::string>{"second"});
  platform::RegisterTemp(longest.c_str());
  EXPECT_EQ(Registered(), (std::vector<std::string>{"4095 x a", "second"}));
  platform::UnregisterTemp(longest.c_str());
  platform::UnregisterTemp(longer.c_str());
  platform::UnregisterTemp("second");
  EXPECT_EQ(Registered(), std::vector<std::string>{});
}

}  // namespace
