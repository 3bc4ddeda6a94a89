// The console's buffers, the same on every system: output gathered in one
// page and handed over before a read that may wait (or when the page is
// full), and input read ahead in blocks and split into lines at LF. The
// system gives the two raw transfers.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

class ConsoleBuffer {
 public:
  // Hands bytes to the screen side; a console never fails, so bytes that
  // can't go are dropped.
  using WriteFn = void (*)(const char* bytes, std::size_t size);
  // Reads up to `cap` bytes from the keyboard side; 0 at the end of input.
  using ReadFn = std::size_t (*)(char* buf, std::size_t cap);

  ConsoleBuffer(WriteFn write, ReadFn read) : write_(write), read_(read) {}

  void Out(std::string_view bytes) {
    if (bytes.size() > sizeof out_ - out_fill_) {
      Flush();
      if (bytes.size() > sizeof out_) return write_(bytes.data(), bytes.size());
    }
    std::memcpy(out_ + out_fill_, bytes.data(), bytes.size());
    out_fill_ += bytes.size();
  }

  void Flush() {
    write_(out_, out_fill_);
    out_fill_ = 0;
  }

  // One line without its LF; false at the end of input, which lasts.
  bool In(std::string* line) {
    line->clear();
    for (;;) {
      if (in_pos_ == in_fill_) {
        if (in_eof_) return !line->empty();
        // What was written shows before a read that may wait for the
        // operator; a line already read ahead waits for no one.
        Flush();
        in_fill_ = read_(in_, sizeof in_);
        in_pos_ = 0;
        if (in_fill_ == 0) {
          in_eof_ = true;
          return !line->empty();
        }
      }
      char c = in_[in_pos_++];
      if (c == '\n') return true;
      line->push_back(c);
    }
  }

 private:
  WriteFn write_;
  ReadFn read_;
  // One page of output, the same memory however much is shown.
  char out_[1 << 12];
  std::size_t out_fill_ = 0;
  char in_[4096];
  std::size_t in_pos_ = 0;
  std::size_t in_fill_ = 0;
  bool in_eof_ = false;
};

}  // namespace platform
