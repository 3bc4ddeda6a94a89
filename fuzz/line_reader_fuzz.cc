// Fuzz target: the line reader over arbitrary file bytes, compared line by
// line with an independent model of the DOS text rules.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tests/test_data.h"
#include "textio/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string path = fuzz::ScratchFolder() + "LINES.TXT";
  fuzz::WriteFile(path, bytes);
  std::vector<std::string> lines;
  {
    TextFile f;
    OpenForReading(f, path);
    FUZZ_CHECK(TakeError() == 0);
    while (!AtEnd(f)) {
      lines.push_back(ReadLine(f).str());
      FUZZ_CHECK(lines.size() <= size);
    }
    CloseFile(f);
    FUZZ_CHECK(TakeError() == 0);
  }
  FUZZ_CHECK(lines == orvtest::ModelLines(bytes));
  return 0;
}
