// The console, the seam below the program's screen and keyboard: bytes out,
// typed lines in. The host's (console_posix.cc, console_win.cc) or a test's
// stand-in stands behind it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class Console {
 public:
  virtual ~Console() = default;

  // Output may be buffered until the next read or Flush.
  virtual void Out(std::string_view bytes) = 0;
  // Out of bytes that stay as they are until the next open, read or close
  // of a file or the next console read: a console may hand them over from
  // where they lie, and then does so before any of those (FlushInPlace).
  virtual void OutInPlace(std::string_view bytes) { Out(bytes); }
  // OutInPlace of `count` texts, one after another, with `between` after
  // each but the last; `between` stays as it is for good.
  virtual void OutManyInPlace(const std::string_view* texts, std::size_t count,
                              std::string_view between) {
    for (std::size_t k = 0; k < count; ++k) {
      if (k > 0) OutInPlace(between);
      OutInPlace(texts[k]);
    }
  }
  // The bytes and then CR LF.
  virtual void OutLine(std::string_view bytes) {
    Out(bytes);
    Out("\r\n");
  }
  virtual void Flush() = 0;
  // Flush, when bytes given to OutInPlace still lie where they were: before
  // a file's read or close may change them.
  virtual void FlushInPlace() {}
  // One line without its line end, at most 254 bytes; false at the end of
  // input.
  virtual bool In(std::string* line) = 0;
  // True once the input has ended with every line read: each later In gives
  // nothing. False where that can't be told cheaply.
  virtual bool InputEnded() { return false; }
  // True when the screen is a terminal that takes UTF-8, so that text in a
  // DOS code page can be shown in its own characters.
  virtual bool TakesUtf8() { return false; }
};

// The console in use. It starts as the host's; a test may put a stand-in in
// its place (and must put the old one back).
Console& Con();
Console* SetConsole(Console* console);  // returns the previous one
Console& HostConsole();

// True when a locale's name (the first set of LC_ALL, LC_CTYPE and LANG)
// names the UTF-8 character set, written in any case, with or without the
// dash.
bool LocaleIsUtf8(std::string_view locale);

}  // namespace platform
