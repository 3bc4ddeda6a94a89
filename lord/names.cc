// The names that go into LORD's list: the LORD folder by its DOS name, and
// the check that LORD could run the module's entry built from it.
#include <string>
#include <string_view>

#include "base/chars.h"
#include "common/helpers.h"
#include "common/module_strings.h"
#include "lord/lord.h"
#include "platform/system.h"
#include "textio/console_lines.h"

namespace {

// The characters, besides blanks and control characters, that no part of a
// DOS name can hold (the backslash between parts and the colon after the
// drive letter apart).
constexpr std::string_view kNotInDosNames = "\"*+,/:;<=>?[]|";

// What in `name` no DOS name can hold, as the reason says it; "" when
// nothing.
std::string FirstForeign(std::string_view name) {
  bool drive =
      name.size() >= 2 && name[1] == ':' && UpperChar(name[0]) >= 'A' && UpperChar(name[0]) <= 'Z';
  for (std::size_t i = drive ? 2 : 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == ' ') return "a blank";
    if (c < ' ') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      return std::string("the control character 0x") + kHex[c >> 4] + kHex[c & 15];
    }
    if (kNotInDosNames.find(name[i]) != std::string_view::npos) return {'"', name[i], '"'};
  }
  return "";
}

}  // namespace

bool LordCanUseName(const Text& name) {
  std::string foreign = FirstForeign(name.view());
  if (foreign.empty()) return true;
  ConsoleWriteLine(Join({name, " holds a character that LORD cannot use."}));
  // Built by appends: g++ 12 warns of a false overlap in a chain of +.
  std::string why = "\"";
  why.append(name.view());
  why.append("\" holds ").append(foreign);
  why.append("; DOS names hold no blank, no control character and none of ");
  why.append("\" * + , / : ; < = > ? [ ] |, and LORD ends a name at a blank");
  platform::Proc().Tell(why);
  return false;
}

namespace {

// The folder, after `what`, when no drive holds it; "" when one does.
std::string Unheld(std::string_view what, const Text& folder) {
  if (platform::Proc().DriveHolds(folder.view())) return "";
  return std::string(what) + " " + std::string(folder.view());
}

}  // namespace

Text LordFolderName(TextPiece typed) {
  std::string name = platform::Proc().DosFolderName(typed.chars);
  // A folder typed too long names no file, whatever it became.
  TextPiece was_cut{std::string_view()};
  was_cut.cut = typed.cut;
  return Join({name, was_cut});
}

bool EntryLordCanRun(TextPiece typed_folder) {
  Text folder = WithBackslash(typed_folder);
  if (!LordCanUseName(GameFolder) || !LordCanUseName(folder)) return false;
  platform::Process& proc = platform::Proc();
  const std::string map_it =
      ", so LORD will not find what its entry names; map the drive, for example "
      "DOS_DRIVES=C=/srv/bbs (with sudo, keep it by --preserve-env=DOS_DRIVES)";
  if (!proc.DrivesMapped()) {
    proc.Tell("DOS_DRIVES maps no drive" + map_it);
    return true;
  }
  std::string orvelt = Unheld("the orvelt folder", GameFolder);
  std::string lord = Unheld("the LORD folder", folder);
  if (orvelt.empty() && lord.empty()) return true;
  std::string nor = orvelt.empty() || lord.empty() ? "" : " nor ";
  proc.Tell("no drive of DOS_DRIVES holds " + orvelt + nor + lord + map_it);
  return true;
}
