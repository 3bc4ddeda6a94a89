// The console's buffers, the same on every system: output gathered in one
// block and handed over before a read that may wait, before a file is opened
// or removed, or when the block is full; input read ahead in blocks and split
// into lines at LF, each line kept to its first kMaxLine bytes. The system
// gives the two raw transfers, and may give a gathering write: then bytes
// that stay in place until the next Flush go out from where they lie, in
// their turn among the block's, without a copy.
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

  // Bytes that lie elsewhere than the block, to be handed over in turn.
  struct Piece {
    const char* bytes;
    std::size_t size;
  };
  // Hands `count` pieces to the screen side, in their order.
  using WriteManyFn = void (*)(const Piece* pieces, std::size_t count);

  ConsoleBuffer(WriteFn write, ReadFn read, WriteManyFn write_many = nullptr)
      : write_(write), read_(read), write_many_(write_many) {}

  // Out of bytes that stay as they are until the next Flush: with a
  // gathering write they are not copied. A short text is copied all the same.
  void OutInPlace(std::string_view bytes) {
    if (write_many_ == nullptr || bytes.size() < kLeftInPlace) return Out(bytes);
    if (pieces_ + 3 > kPieces) Flush();  // room for this, the block's before it and after it
    EndOwnPiece();
    piece_[pieces_++] = Piece{bytes.data(), bytes.size()};
  }

  // OutInPlace of `count` texts with `between` after each but the last,
  // where `between` stays as it is for good: with a gathering write each
  // text and each `between` is a piece of its own, short or not, and none is
  // copied.
  void OutManyInPlace(const std::string_view* texts, std::size_t count, std::string_view between) {
    if (write_many_ == nullptr) {
      for (std::size_t k = 0; k < count; ++k) {
        if (k > 0) Out(between);
        Out(texts[k]);
      }
      return;
    }
    EndOwnPiece();
    for (std::size_t k = 0; k < count; ++k) {
      if (pieces_ + 3 > kPieces) Flush();  // room for this, `between` and the block's after them
      if (k > 0) piece_[pieces_++] = Piece{between.data(), between.size()};
      piece_[pieces_++] = Piece{texts[k].data(), texts[k].size()};
    }
  }

  // Flush, when bytes are left in place: before they may change.
  void FlushInPlace() {
    if (pieces_ != 0) Flush();
  }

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
    if (pieces_ == 0) {
      write_(out_, out_fill_);
    } else {
      EndOwnPiece();
      write_many_(piece_, pieces_);
    }
    out_fill_ = 0;
    own_from_ = 0;
    pieces_ = 0;
  }

  // Hands over everything up to the last line end and returns what follows
  // it, the prompt that a line editor shows itself; the block keeps nothing.
  std::string TakePrompt() {
    std::string prompt;
    if (pieces_ == 0) {
      std::size_t start = out_fill_;
      while (start > 0 && out_[start - 1] != '\n') --start;
      prompt.assign(out_ + start, out_fill_ - start);
      write_(out_, start);
    } else {
      EndOwnPiece();
      // The last line end: in piece shown - 1, before its byte `cut`.
      std::size_t shown = pieces_;
      std::size_t cut = 0;
      for (; shown > 0; --shown) {
        const Piece& last = piece_[shown - 1];
        cut = last.size;
        while (cut > 0 && last.bytes[cut - 1] != '\n') --cut;
        if (cut > 0) break;
      }
      std::size_t from = shown == 0 ? 0 : shown - 1;
      for (std::size_t k = from; k < pieces_; ++k) {
        std::size_t skip = k + 1 == shown ? cut : 0;
        prompt.append(piece_[k].bytes + skip, piece_[k].size - skip);
      }
      if (shown > 0) piece_[shown - 1].size = cut;
      write_many_(piece_, shown);
    }
    out_fill_ = 0;
    own_from_ = 0;
    pieces_ = 0;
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
  // Bytes shorter than this are copied rather than left in place.
  static constexpr std::size_t kLeftInPlace = 256;
  // At most so many pieces wait for a Flush.
  static constexpr std::size_t kPieces = 512;

  // The block's bytes since the last piece become a piece of their own.
  void EndOwnPiece() {
    if (out_fill_ > own_from_) piece_[pieces_++] = Piece{out_ + own_from_, out_fill_ - own_from_};
    own_from_ = out_fill_;
  }

  // The counts come before the blocks: see bench/README.md, "Untouched
  // pages".
  WriteFn write_;
  ReadFn read_;
  WriteManyFn write_many_;
  std::size_t out_fill_ = 0;
  std::size_t own_from_ = 0;  // the block's bytes from here on are in no piece yet
  std::size_t pieces_ = 0;
  std::size_t in_pos_ = 0;
  std::size_t in_fill_ = 0;
  bool in_eof_ = false;
  // Output gathered in large blocks: a long log goes out in few writes.
  char out_[1 << 16];
  char in_[4096];
  Piece piece_[kPieces];
};

}  // namespace platform
