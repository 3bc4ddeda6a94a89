// The shared facts of the tests: see test_data.h.
#include "tests/test_data.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvtest {
namespace {

// Builds byte strings that tests compare against, splits bytes into lines and matches file-call
// names. The two settings texts are each made on first use and then kept in a function-local
// static. The hand-kept one starts from the default text, loses its CRs and has single lines
// swapped, so it throws if the default lacks one of them.
std::string ReadData(const std::string& name) {
  std::ifstream f(std::string(ORV_TEST_DATA) + name, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read the test data " + name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// `text` with its line `from` replaced by `to`.
void SetLine(std::string& text, const std::string& from, const std::string& to) {
  // The line feed on both sides makes only a whole line match, so the CRs must be gone and the
  // text's first line can't be found. The replacement starts at `at + 1` to keep the leading one.
  std::size_t at = text.find("\n" + from + "\n");
  if (at == std::string::npos) throw std::runtime_error("no line " + from);
  text.replace(at + 1, from.size(), to);
}

}  // namespace

const std::string& DefaultCfg() {
  static const std::string bytes = ReadData("default_orvelt.cfg");
  return bytes;
}

const std::string& HandMadeCfg() {
  static const std::string bytes = [] {
    std::string s = "# my settings\n";
    for (char c : DefaultCfg()) {
      if (c != '\r') s += c;
    }
    SetLine(s, "TIMEOUTSECS = 180", "TIMEOUTSECS = 240");
    SetLine(s, "MAXGOLD = 2000000000", "maxgold=12345");
    SetLine(s, "MAXGEMS = 30000", "MAXGEMS = $1F4");
    SetLine(s, "SOLAR = yes", "SOLAR = off");
    SetLine(s, "NEWS = yes", "News = 0");
    return s + "; kept by hand\n";
  }();
  return bytes;
}

std::string Numbered(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k) {
    s += 'L';
    s += std::to_string(k);
    s += "\r\n";
  }
  return s;
}

std::vector<std::string> ModelLines(std::string_view bytes, bool* cut) {
  if (cut != nullptr) *cut = false;
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = bytes.size();
    // Exactly 255 characters isn't a cut; 300 sets the flag and keeps 255, and the rest is
    // skipped.
    if (cut != nullptr && end - i > 255) *cut = true;
    lines.emplace_back(bytes.substr(i, std::min<std::size_t>(end - i, 255)));
    i = end;
    if (i < bytes.size()) {
      bool cr = bytes[i] == '\r';
      ++i;
      // CR LF is one line end, but LF CR is two and gives an empty line between.
      if (cr && i < bytes.size() && bytes[i] == '\n') ++i;
    }
  }
  return lines;
}

bool NamesSettingsFile(const Call& call) {
  std::string upper;
  for (char ch : call.name) upper += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
  // Only the end is compared, so a folder path may stand in front.
  return upper.ends_with("ORVELT.CFG");
}

}  // namespace orvtest
