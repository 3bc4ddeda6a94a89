// Typed lines at a terminal through libedit: see line_editor.h. libedit is
// given the keys one at a time by ReadKey, which reads the terminal itself:
// it drops the end-of-file key and NUL, turns the sequences of the editing
// keys into the control keys bound to them and drops every other sequence, so
// that no part of a cursor or function key reaches the line. Every character that
// would go into the line passes Insert, which refuses it when the line is
// full. The program's own signal handling stays in place (EL_SIGNAL off):
// terminal_posix.cc puts the terminal's mode back on Ctrl-Z, Ctrl-C and the rest.
#include "platform/console/line_editor.h"

#include <errno.h>
#include <histedit.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console/terminal.h"

namespace platform {
namespace {

// The keys that ReadKey hands to libedit for the editing keys' sequences.
constexpr wchar_t kHome = 0x01;    // Ctrl-A
constexpr wchar_t kLeft = 0x02;    // Ctrl-B
constexpr wchar_t kDelete = 0x04;  // Ctrl-D itself never gets through
constexpr wchar_t kEnd = 0x05;     // Ctrl-E
constexpr wchar_t kRight = 0x06;   // Ctrl-F

// How long the rest of a key's sequence may take to follow its escape; a
// lone Escape is dropped after it.
constexpr int kSequenceMs = 100;

std::wstring prompt_text;
std::size_t line_limit = 0;
cc_t eof_key = 4;
bool gone = false;

wchar_t* Prompt(EditLine*) { return prompt_text.data(); }

// One byte from the terminal: 1 with it, 0 when none came within
// `timeout_ms` (never when it is -1), -1 when the terminal has gone away.
int ReadByte(EditLine* el, int timeout_ms, unsigned char* c) {
  for (;;) {
    // A stop that came while libedit was drawing is seen here.
    if (TakeContinued()) el_set(el, EL_REFRESH);
    struct pollfd p = {0, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return 0;
    ssize_t n = read(0, c, 1);
    if (n == 1) return 1;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A terminal gives no empty read in raw mode unless it has gone away.
    gone = true;
    return -1;
  }
}

// The editing key of a sequence's final byte with no parameters, or 0.
wchar_t CursorKey(unsigned char final) {
  switch (final) {
    case 'D': return kLeft;
    case 'C': return kRight;
    case 'H': return kHome;
    case 'F': return kEnd;
    default: return 0;
  }
}

// The rest of a sequence that began with Escape: the editing key it stands
// for, or 0 when it is to be dropped.
wchar_t Sequence(EditLine* el) {
  unsigned char c = 0;
  if (ReadByte(el, kSequenceMs, &c) <= 0) return 0;
  if (c == 'O') {  // SS3: one final byte
    if (ReadByte(el, kSequenceMs, &c) <= 0) return 0;
    return CursorKey(c);
  }
  if (c != '[') return 0;  // Alt with a key
  // CSI: parameter bytes, intermediate bytes, one final byte.
  std::string params;
  for (;;) {
    if (ReadByte(el, kSequenceMs, &c) <= 0) return 0;
    if (c >= 0x30 && c <= 0x3f) {
      if (params.size() < 16) params.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c <= 0x2f) {
      params.push_back('!');  // nothing we know has one
    } else {
      break;
    }
  }
  if (c == '[' && params.empty()) {  // the Linux console's F1 to F5
    ReadByte(el, kSequenceMs, &c);
    return 0;
  }
  if (params.empty()) return CursorKey(c);
  if (c == '~') {
    if (params == "1" || params == "7") return kHome;
    if (params == "4" || params == "8") return kEnd;
    if (params == "3") return kDelete;
  }
  return 0;
}

// libedit's way in: the next key, 1 with it, 0 when the terminal has gone.
int ReadKey(EditLine* el, wchar_t* key) {
  for (;;) {
    unsigned char c = 0;
    if (ReadByte(el, -1, &c) < 0) {
      *key = 0;
      return 0;
    }
    if (c == 4 || c == eof_key) continue;  // the terminal has no end of file
    // NUL (Ctrl-@) is bound by libedit itself, to quoted insert, which would
    // put the next key into the line as it is, past Insert and its limit.
    if (c == 0) continue;
    if (c == 0x1b) {
      wchar_t k = Sequence(el);
      if (gone) {
        *key = 0;
        return 0;
      }
      if (k == 0) continue;
      *key = k;
      return 1;
    }
    *key = static_cast<wchar_t>(c);
    return 1;
  }
}

// Every character that goes into the line, one at a time, refused with a
// beep when the line is full.
unsigned char Insert(EditLine* el, int c) {
  const LineInfoW* line = el_wline(el);
  if (static_cast<std::size_t>(line->lastchar - line->buffer) >= line_limit) return CC_ERROR;
  wchar_t text[2] = {static_cast<wchar_t>(c), 0};
  if (el_winsertstr(el, text) != 0) return CC_ERROR;
  return CC_REFRESH;
}

void Bind(EditLine* el, int key, const char* function) {
  char name[8];
  std::snprintf(name, sizeof name, "\\%03o", key);
  el_set(el, EL_BIND, name, function, nullptr);
}

EditLine* Editor() {
  static EditLine* el = nullptr;
  if (el != nullptr) return el;
  // libedit sets up the terminal as it starts; the terminal keeps its own
  // mode until a line is read.
  struct termios before;
  bool had_mode = tcgetattr(0, &before) == 0;
  el = el_init("orvecfg", stdin, stdout, stderr);
  if (had_mode) tcsetattr(0, TCSADRAIN, &before);
  if (el == nullptr) return nullptr;
  el_set(el, EL_EDITOR, "emacs");
  el_set(el, EL_SIGNAL, 0);
  el_wset(el, EL_PROMPT, Prompt);
  el_wset(el, EL_GETCFN, ReadKey);
  el_set(el, EL_ADDFN, "orv-insert", "Insert a character unless the line is full", Insert);
  // Every key gets a meaning of ours: characters go in through Insert, the
  // editing keys edit, and the other control keys do nothing.
  for (int key = 1; key < 256; ++key) {
    const char* function = "ed-unassigned";
    if ((key >= 0x20 && key != 0x7f) || key == '\t') function = "orv-insert";
    switch (key) {
      case kHome: function = "ed-move-to-beg"; break;
      case kLeft: function = "ed-prev-char"; break;
      case kDelete: function = "ed-delete-next-char"; break;
      case kEnd: function = "ed-move-to-end"; break;
      case kRight: function = "ed-next-char"; break;
      case 0x08:
      case 0x7f: function = "em-delete-prev-char"; break;
      case '\n':
      case '\r': function = "ed-newline"; break;
      case 0x0b: function = "ed-kill-line"; break;  // Ctrl-K: to the end
      case 0x0c: function = "ed-clear-screen"; break;
      case 0x15: function = "em-kill-line"; break;  // Ctrl-U: the whole line
      case 0x17: function = "ed-delete-prev-word"; break;
      default: break;
    }
    Bind(el, key, function);
  }
  return el;
}

}  // namespace

bool LineEditorWanted() { return isatty(0) && isatty(1) && Editor() != nullptr; }

void ReadEditedLine(const std::string& prompt, std::size_t max_line, std::string* line) {
  line->clear();
  EditLine* el = Editor();
  prompt_text.assign(prompt.begin(), prompt.end());
  for (wchar_t& c : prompt_text) c &= 0xff;
  line_limit = max_line;
  // A read that fails with the terminal still there is tried again, a few
  // times: a terminal that keeps failing is as good as gone.
  for (int tries = 0;; ++tries) {
    struct termios mode;
    if (tcgetattr(0, &mode) == 0) eof_key = mode.c_cc[VEOF];
    HoldTerminalMode();
    int count = 0;
    const wchar_t* got = el_wgets(el, &count);
    // libedit's idea of the normal mode may differ from the terminal's own.
    ReleaseTerminalMode();
    if (gone || TerminalGone() || (got == nullptr && tries >= 3)) EndAsHangUp();
    if (got != nullptr) {
      for (int i = 0; i < count && got[i] != L'\n'; ++i) {
        if (line->size() < max_line) line->push_back(static_cast<char>(got[i]));
      }
      return;
    }
  }
}

}  // namespace platform
