// Typed lines at a terminal on POSIX, edited with libedit: the cursor keys,
// Home, End, Delete, Backspace, Ctrl-U and Ctrl-W; other keys that send
// sequences are dropped whole, the end-of-file key is ignored, and no more
// than kMaxLine characters can be typed.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// True when standard input and output are both terminals, so that lines are
// read through the editor.
bool LineEditorWanted();

// Shows `prompt` and reads one edited line, without its line end, into
// *line. A terminal that has gone away ends the program as a hang-up does.
void ReadEditedLine(const std::string& prompt, std::size_t max_line, std::string* line);

}  // namespace platform
