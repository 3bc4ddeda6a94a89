// The host's console on Windows: raw bytes on the standard handles, output
// gathered in one block and input read a block at a time.
#include <windows.h>

#include <string>

#include "platform/console/console.h"
#include "platform/console/console_buffer.h"
#include "platform/files/write_all_win.h"

namespace platform {
namespace {

// The console is written as raw bytes to the standard output handle, so
// the CR LF of each line goes out once, never translated.
void WriteOut(const char* bytes, std::size_t size) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  WriteAll(h, bytes, size);  // a console never fails: what can't go is dropped
}

// Reads standard input; a closed pipe or a read error ends the input like
// its end. The console has no end of input: Ctrl-Z, which its read gives
// as an empty line, is ignored. Ctrl-C aborts the console's read
// (ERROR_OPERATION_ABORTED) before its handler has ended the program: the
// read waits again rather than taking the input as ended, which would
// answer the question at hand with its default meanwhile.
std::size_t ReadIn(char* buf, std::size_t cap) {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  for (;;) {
    DWORD n = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return 0;
    if (!ReadFile(h, buf, static_cast<DWORD>(cap), &n, nullptr)) {
      if (GetLastError() == ERROR_OPERATION_ABORTED && GetConsoleMode(h, &mode)) continue;
      return 0;
    }
    if (n > 0 || !GetConsoleMode(h, &mode)) return n;
  }
}

class WinConsole : public Console {
 public:
  void Out(std::string_view bytes) override { console_.Out(bytes); }
  void OutLine(std::string_view bytes) override { console_.OutLine(bytes); }
  void Flush() override { console_.Flush(); }
  bool In(std::string* line) override { return console_.In(line); }

 private:
  ConsoleBuffer console_{WriteOut, ReadIn};
};

}  // namespace

Console& HostConsole() {
  static WinConsole host;
  return host;
}

}  // namespace platform
