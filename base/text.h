// Text: the program's one string type, a DOS-style short string of at most
// 255 single-byte characters. Every way of building one cuts the result at
// 255 characters, so no caller has to remember the limit; a text that was cut
// knows it, and so does every text built from it, so that a cut path is never
// taken for another one (the file layer refuses it).
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

class Text;

// Characters on their way into a text, with whether they come from a cut
// text (or are too many to fit one). What Join, += and the file layer take.
struct TextPiece {
  std::string_view chars;
  bool cut = false;

  TextPiece(const Text& t);                                         // NOLINT: implicit on purpose
  TextPiece(std::string_view s) : chars(s), cut(s.size() > 255) {}  // NOLINT
  TextPiece(const char* s) : TextPiece(std::string_view(s)) {}      // NOLINT
  TextPiece(const std::string& s) : TextPiece(std::string_view(s)) {}  // NOLINT
};

class Text {
 public:
  static constexpr std::size_t kMax = 255;

  constexpr Text() = default;
  // Copies only the characters in use: a Text is passed and stored often.
  Text(const Text& other) : len_(other.len_), cut_(other.cut_) { Copy(data_, other.data_, len_); }
  Text& operator=(const Text& other) {
    len_ = other.len_;
    cut_ = other.cut_;
    std::memmove(data_, other.data_, len_);
    return *this;
  }
  Text(std::string_view s) { Assign(s); }                    // NOLINT: implicit on purpose
  Text(const char* s) : Text(std::string_view(s)) {}         // NOLINT
  Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT
  Text(TextPiece p) {                                        // NOLINT
    Assign(p.chars);
    cut_ = cut_ || p.cut;
  }

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  // True when characters were lost in making this text or one it came from.
  bool cut() const { return cut_; }
  const char* data() const { return data_; }
  char operator[](std::size_t i) const { return data_[i]; }
  char back() const { return data_[len_ - 1]; }
  std::string_view view() const { return std::string_view(data_, len_); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(data_, len_); }

  // Appends as much of `p` (or `c`) as fits.
  Text& operator+=(TextPiece p) {
    std::string_view s = p.chars;
    std::size_t n = s.size() < kMax - len_ ? s.size() : kMax - len_;
    Copy(data_ + len_, s.data(), n);
    len_ = static_cast<unsigned char>(len_ + n);
    cut_ = cut_ || p.cut || n < s.size();
    return *this;
  }
  Text& operator+=(char c) {
    if (len_ < kMax) {
      data_[len_++] = c;
    } else {
      cut_ = true;
    }
    return *this;
  }
  void pop_back() { --len_; }
  void set(std::size_t i, char c) { data_[i] = c; }
  void clear() {
    len_ = 0;
    cut_ = false;
  }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  // Short copies of any length go to the library's tuned routine: an inline
  // copy of unknown length is slow to start, and texts are copied per line.
  static void Copy(char* to, const char* from, std::size_t n) {
    if (n != 0) std::memmove(to, from, n);
  }

  void Assign(std::string_view s) {
    len_ = static_cast<unsigned char>(s.size() < kMax ? s.size() : kMax);
    cut_ = s.size() > kMax;
    Copy(data_, s.data(), len_);
  }

  unsigned char len_ = 0;
  bool cut_ = false;
  char data_[kMax];  // only the first len_ are ever read
};

static_assert(sizeof(Text) == 257, "a Text is a length byte, a cut mark and 255 characters");

inline TextPiece::TextPiece(const Text& t) : chars(t.view()), cut(t.cut()) {}

// Joins the pieces into one text, cut at 255 characters (and then marked cut).
inline Text Join(std::initializer_list<TextPiece> parts) {
  Text t;
  for (const TextPiece& p : parts) t += p;
  return t;
}
