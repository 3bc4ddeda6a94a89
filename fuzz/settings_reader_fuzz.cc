// Fuzz target: the settings reader over arbitrary file bytes. Whatever the
// result, the record keeps every value within its range; a file the reader
// accepts writes and reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/module_strings.h"
#include "fuzz/fuzz_util.h"
#include "settings/settings.h"
#include "textio/textfile.h"

namespace {

bool KeepsRanges(const Settings& s) {
  for (int i = 1; i <= SettingCount(); ++i) {
    std::int32_t v = GetSetting(s, i);
    if (v < SettingMin(i) || v > SettingMax(i)) return false;
  }
  return true;
}

bool Same(const Settings& a, const Settings& b) {
  for (int i = 1; i <= SettingCount(); ++i) {
    if (GetSetting(a, i) != GetSetting(b, i)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = fuzz::ScratchFolder() + "ORVELT.CFG";
  fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  Settings read;
  LastError.clear();
  bool ok = LoadSettings(path, read);
  FUZZ_CHECK(TakeError() == 0);
  FUZZ_CHECK(KeepsRanges(read));
  FUZZ_CHECK(ok == LastError.empty());
  if (ok) {
    std::string copy = fuzz::ScratchFolder() + "COPY.CFG";
    FUZZ_CHECK(SaveSettings(copy, read));
    Settings back;
    FUZZ_CHECK(LoadSettings(copy, back));
    FUZZ_CHECK(Same(read, back));
  }
  return 0;
}
