// Fuzz target: install into and uninstall from an arbitrary 3RDPARTY.DAT.
// A list that install rewrote holds every old line in order and then the
// module's pair; a list that uninstall rewrote holds every old line but the
// entries and the line after each; a list either job refused keeps its bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/module_strings.h"
#include "fuzz/fuzz_util.h"
#include "lord/igm_list.h"
#include "lord/lord.h"
#include "tests/test_data.h"
#include "tests/test_system.h"
#include "textio/textfile.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static orvtest::TestSystem* sys = [] {
    auto* s = new orvtest::TestSystem;
    platform::SetFiles(&s->files);
    platform::SetConsole(&s->console);
    platform::SetProcess(&s->process);
    FUZZ_CHECK(ReserveIgmList());
    return s;
  }();
  GameFolder = "C:\\GAMES\\MOD\\";
  const std::string host = fuzz::ScratchFolder();
  const std::string list = host + "3RDPARTY.DAT";
  const std::string news = host + "LOGNOW.TXT";
  std::string folder = host;  // the same folder as a DOS name
  for (char& c : folder) c = c == '/' ? '\\' : c;
  std::string old(reinterpret_cast<const char*>(data), size);
  bool cut = false;
  std::vector<std::string> model = orvtest::ModelLines(old, &cut);

  // Install.
  fuzz::WriteFile(list, old);
  fuzz::WriteFile(news, "");
  sys->output.clear();
  bool installed = InstallIntoLord(folder);
  FUZZ_CHECK(TakeError() == 0);
  std::string after = fuzz::ReadFile(list);
  if (after != old) {
    FUZZ_CHECK(installed);
    FUZZ_CHECK(!cut && model.size() <= 248);
    for (const std::string& line : model) FUZZ_CHECK(!IsModuleEntry(line));
    std::vector<std::string> expected = model;
    expected.push_back(ModuleEntryLine(folder).str());
    expected.emplace_back(ModuleDisplayName);
    FUZZ_CHECK(after == Joined(expected));
    FUZZ_CHECK(fuzz::ReadFile(news) == orvtest::kNewsLines);
  } else {
    FUZZ_CHECK(fuzz::ReadFile(news).empty());
  }

  // Uninstall.
  fuzz::WriteFile(list, old);
  bool removed = UninstallFromLord(folder);
  FUZZ_CHECK(TakeError() == 0);
  after = fuzz::ReadFile(list);
  if (after != old) {
    FUZZ_CHECK(removed);
    FUZZ_CHECK(!cut && model.size() <= 250);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (IsModuleEntry(model[i])) {
        ++i;  // the line after an entry goes with it
        continue;
      }
      expected.push_back(model[i]);
    }
    FUZZ_CHECK(expected.size() < model.size());
    FUZZ_CHECK(after == Joined(expected));
  }
  FUZZ_CHECK(fuzz::FileExists(list));
  return 0;
}
