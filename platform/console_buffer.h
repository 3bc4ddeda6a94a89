// The console's buffers, the same on every system: output gathered in one
// block and handed over before a read that may wait, before a file is opened
// or removed, or when the block is full; input read ahead in blocks and split
// into lines at LF, each line kept to its first kMaxLine bytes. The system
// gives the two raw transfers.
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

  // The longest line that input keeps; the rest up to the line end is
  // dropped as it is read, so a line without end takes no more memory.
  static constexpr std::size_t kMaxLine = 254;

  ConsoleBuffer(WriteFn write, ReadFn read) : write_(write), read_(read) {}

  void Out(std::string_view bytes) {
    if (bytes.size() > sizeof out_ - out_fill_) {
      Flush();
      if (bytes.size() > sizeof out_) return write_(bytes.data(), bytes.size());
    }
    if (!bytes.empty()) std::memcpy(out_ + out_fill_, bytes.data(), bytes.size());
    out_fill_ += bytes.size();
  }

  void OutLine(std::string_view bytes) {
    if (bytes.size() + 2 > sizeof out_ - out_fill_) {
      Out(bytes);
      Out("\r\n");
      return;
    }
    if (!bytes.empty()) std::memcpy(out_ + out_fill_, bytes.data(), bytes.size());
    out_[out_fill_ + bytes.size()] = '\r';
    out_[out_fill_ + bytes.size() + 1] = '\n';
    out_fill_ += bytes.size() + 2;
  }

  void Flush() {
    write_(out_, out_fill_);
    out_fill_ = 0;
  }

  // Hands over everything up to the last line end and returns what follows
  // it, the prompt that a line editor shows itself; the block keeps nothing.
  std::string TakePrompt() {
    std::size_t start = out_fill_;
    while (start > 0 && out_[start - 1] != '\n') --start;
    std::string prompt(out_ + start, out_fill_ - start);
    write_(out_, start);
    out_fill_ = 0;
    return prompt;
  }

  // The input has ended and every line of it was taken.
  bool InputEnded() const { return in_eof_ && in_pos_ == in_fill_; }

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
      if (line->size() < kMaxLine) line->push_back(c);
    }
  }

 private:
  // The counts come before the blocks, in the page the object starts on: a
  // short run touches no page of a block it does not fill.
  WriteFn write_;
  ReadFn read_;
  std::size_t out_fill_ = 0;
  std::size_t in_pos_ = 0;
  std::size_t in_fill_ = 0;
  bool in_eof_ = false;
  // Output gathered in large blocks: a long log goes out in few writes.
  char out_[1 << 16];
  char in_[4096];
};

}  // namespace platform
