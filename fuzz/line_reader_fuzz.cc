// Fuzz target: the line reader over arbitrary file bytes, compared line by
// line with an independent model of the DOS text rules; and every form of the
// viewer's run search over the same bytes, against the model's lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tests/test_data.h"
#include "textio/line_scan.h"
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

  // The run: the lines at the start that end in CR LF, with no other CR, LF
  // or Ctrl-Z and at most 255 characters, the CR LF within the bytes.
  const int wanted = size == 0 ? 1 : 1 + data[0] % 40;
  for (int limit : {wanted, 1 << 30}) {
    int model = 0;
    std::size_t model_end = 0;
    while (model < limit) {
      std::size_t k = bytes.find_first_of(std::string_view("\r\n\x1a", 3), model_end);
      if (k == std::string_view::npos || k - model_end > 255 || bytes[k] != '\r' || k + 1 >= size ||
          bytes[k + 1] != '\n') {
        break;
      }
      model_end = k + 2;
      ++model;
    }
    for (RunScan scan : {RunScan::kPortable, RunScan::kWide}) {
      if (!RunScanAvailable(scan)) continue;
      int taken = -1;
      std::size_t end = PlainRunWith(scan, bytes.data(), size, limit, &taken);
      FUZZ_CHECK(taken == model && end == model_end);
    }
  }
  return 0;
}
