// Text: the program's one string type, a DOS-style short string of at most
// 255 single-byte characters. Every way of building one cuts the result at
// 255 characters, so no caller has to remember the limit.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

class Text {
 public:
  static constexpr std::size_t kMax = 255;

  constexpr Text() = default;
  // Copies only the characters in use: a Text is passed and stored often.
  Text(const Text& other) : len_(other.len_) { Copy(data_, other.data_, len_); }
  Text& operator=(const Text& other) {
    len_ = other.len_;
    std::memmove(data_, other.data_, len_);
    return *this;
  }
  Text(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose
  Text(const char* s) : Text(std::string_view(s)) {}  // NOLINT
  Text(const std::string& s) : Text(std::string_view(s)) {}  // NOLINT

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return data_; }
  char operator[](std::size_t i) const { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[len_ - 1]; }
  std::string_view view() const { return std::string_view(data_, len_); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(data_, len_); }

  // Appends as much of `s` (or `c`) as fits.
  Text& operator+=(std::string_view s) {
    std::size_t n = s.size() < kMax - len_ ? s.size() : kMax - len_;
    Copy(data_ + len_, s.data(), n);
    len_ = static_cast<unsigned char>(len_ + n);
    return *this;
  }
  Text& operator+=(char c) {
    if (len_ < kMax) data_[len_++] = c;
    return *this;
  }
  void pop_back() { --len_; }
  void pop_front() { erase_front(1); }
  void erase_front(std::size_t n) {
    std::memmove(data_, data_ + n, len_ - n);
    len_ = static_cast<unsigned char>(len_ - n);
  }
  void set(std::size_t i, char c) { data_[i] = c; }
  void clear() { len_ = 0; }

  friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

 private:
  // Short copies of any length go to the library's tuned routine: an inline
  // copy of unknown length is slow to start, and texts are copied per line.
  static void Copy(char* to, const char* from, std::size_t n) {
    if (n != 0) std::memmove(to, from, n);
  }

  void Assign(std::string_view s) {
    len_ = static_cast<unsigned char>(s.size() < kMax ? s.size() : kMax);
    Copy(data_, s.data(), len_);
  }

  unsigned char len_ = 0;
  char data_[kMax];  // only the first len_ are ever read
};

static_assert(sizeof(Text) == 256, "a Text is one length byte and 255 characters");

// Joins the pieces into one text, cut at 255 characters.
inline Text Join(std::initializer_list<std::string_view> parts) {
  Text t;
  for (std::string_view p : parts) t += p;
  return t;
}
