// The host's console on POSIX: standard output gathered in one block and
// handed over with as few calls as the system takes, bytes shown from where
// they lie, and standard input read a block at a time, or a line at a time
// through the line editor at a terminal.
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "platform/console/console_buffer.h"
#include "platform/console/line_editor.h"
#include "platform/console/terminal.h"
#include "platform/files/write_all_posix.h"

namespace platform {
namespace {

// Waits, asleep, until standard input or output (`fd`) is ready for
// `events`: one left non-blocking refuses a transfer that would wait.
void WaitUntilReady(int fd, short events) {
  struct pollfd p = {fd, events, 0};
  poll(&p, 1, -1);
}

// Hands the bytes to standard output.
void WriteOut(const char* bytes, std::size_t size) {
  WriteAll(1, bytes, size, true);  // a console never fails: what can't go is dropped
}

// Hands the pieces to standard output in as few calls as the system
// takes, in their order.
void WriteOutMany(const ConsoleBuffer::Piece* pieces, std::size_t count) {
  constexpr std::size_t kMost = 512;
  struct iovec iov[kMost];
  while (count > 0) {
    std::size_t held = count < kMost ? count : kMost;  // iov[0, held) still to go
    std::size_t left = 0;                              // their bytes
    for (std::size_t k = 0; k < held; ++k) {
      iov[k] = {const_cast<char*>(pieces[k].bytes), pieces[k].size};
      left += pieces[k].size;
    }
    pieces += held;
    count -= held;
    struct iovec* at = iov;
    while (left > 0) {
      ssize_t n = writev(1, at, static_cast<int>(held));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        WaitUntilReady(1, POLLOUT);
        continue;
      }
      if (n <= 0) return;  // a console never fails: what can't go is dropped
      auto done = static_cast<std::size_t>(n);
      left -= done;
      if (left == 0) break;
      for (; done >= at->iov_len; ++at, --held) done -= at->iov_len;
      at->iov_base = static_cast<char*>(at->iov_base) + done;
      at->iov_len -= done;
    }
  }
}

// Reads standard input; a read error ends the input like its end. A
// terminal has no end of input: an empty read (its end-of-file key, or a
// mode with no least count of keys, min 0) is ignored, and one that has
// gone away ends the program. After an empty or a refused read the next
// waits, asleep, until there is something to read.
std::size_t ReadIn(char* buf, std::size_t cap) {
  for (;;) {
    ssize_t n = read(0, buf, cap);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) return static_cast<std::size_t>(n);
    bool refused = n < 0 && errno == EAGAIN;
    if (TerminalGone()) EndAsHangUp();
    if (refused || (n == 0 && TerminalThere())) {
      WaitUntilReady(0, POLLIN);
      continue;
    }
    return 0;
  }
}

class PosixConsole : public Console {
 public:
  void Out(std::string_view bytes) override { console_.Out(bytes); }
  void OutInPlace(std::string_view bytes) override { console_.OutInPlace(bytes); }
  void OutManyInPlace(const std::string_view* texts, std::size_t count,
                      std::string_view between) override {
    console_.OutManyInPlace(texts, count, between);
  }
  void OutLine(std::string_view bytes) override { console_.OutLine(bytes); }
  void Flush() override { console_.Flush(); }
  void FlushInPlace() override { console_.FlushInPlace(); }
  bool InputEnded() override { return console_.InputEnded(); }

  bool In(std::string* line) override {
    // At a terminal on both sides the line editor shows the prompt that is
    // still in the console block and reads the line.
    static const bool editing = LineEditorWanted();
    if (!editing) return console_.In(line);
    ReadEditedLine(console_.TakePrompt(), ConsoleBuffer::kMaxLine, line);
    return true;
  }

  bool TakesUtf8() override {
    if (!isatty(1)) return false;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      if (value != nullptr && *value != '\0') return LocaleIsUtf8(value);
    }
    return false;
  }

 private:
  ConsoleBuffer console_{WriteOut, ReadIn, WriteOutMany};
};

}  // namespace

Console& HostConsole() {
  static PosixConsole host;
  return host;
}

}  // namespace platform
