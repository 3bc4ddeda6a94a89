// Fuzz target: TextToNumber over arbitrary texts. Every value it gives must
// come back unchanged from its own NumberText, and the plain decimal text of
// a value is always accepted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "textio/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Text text(std::string_view(reinterpret_cast<const char*>(data), size));
  std::int32_t value = 0;
  if (TextToNumber(text, &value)) {
    Text back = NumberText(value);
    FUZZ_CHECK(back.size() >= 1 && back.size() <= 11);
    std::int32_t again = 0;
    FUZZ_CHECK(TextToNumber(back, &again));
    FUZZ_CHECK(again == value);
  }
  return 0;
}
