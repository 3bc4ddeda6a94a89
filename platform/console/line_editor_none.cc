// The line editor where the program was built without libedit: a terminal's
// lines are then read like any other input, as the terminal edits them.
#include <cstdlib>

#include "platform/console/line_editor.h"

namespace platform {

bool LineEditorWanted() { return false; }

void ReadEditedLine(const std::string&, std::size_t, std::string* line) {
  line->clear();  // never called: LineEditorWanted() is false
}

}  // namespace platform
