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

  // The runs: the lines at the start that end in CR LF, with no other CR, LF
  // or Ctrl-Z and at most 255 characters, the CR LF within the bytes, cut
  // into runs of `first` lines and then of `page`.
  const int first = size == 0 ? 1 : 1 + data[0] % 40;
  const int page = size < 2 ? 1 : 1 + data[1] % 25;
  for (int most : {1, 64}) {
    std::vector<std::size_t> model;
    int model_last = 0;
    int in_run = 0;
    std::size_t model_end = 0;
    while (static_cast<int>(model.size()) < most) {
      std::size_t k = bytes.find_first_of(std::string_view("\r\n\x1a", 3), model_end);
      if (k == std::string_view::npos || k - model_end > 255 || bytes[k] != '\r' || k + 1 >= size ||
          bytes[k + 1] != '\n') {
        break;
      }
      model_end = k + 2;
      if (++in_run == (model.empty() ? first : page)) {
        model.push_back(model_end);
        model_last = in_run;
        in_run = 0;
      }
    }
    if (in_run > 0) {
      model.push_back(model_end);
      model_last = in_run;
    }
    for (RunScan scan : {RunScan::kPortable, RunScan::kWide, RunScan::kWidest}) {
      if (!RunScanAvailable(scan)) continue;
      std::size_t ends[64];
      int last = -1;
      int runs = PlainRunsWith(scan, bytes.data(), size, first, page, ends, most, &last);
      FUZZ_CHECK(runs == static_cast<int>(model.size()) && last == model_last);
      FUZZ_CHECK(std::vector<std::size_t>(ends, ends + runs) == model);
    }
  }
  return 0;
}
