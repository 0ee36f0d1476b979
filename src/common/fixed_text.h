// Fixed-length, blank-padded texts.
//
// Every text of the module's storage has a fixed length and is padded with
// blanks. Assigning a longer text cuts it, a shorter one is padded. The
// "length" of a text is its length without trailing blanks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace rtx {

// Length of a text without its trailing blanks (0 for a blank text).
inline std::size_t trimmed_length(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// The text without its trailing blanks.
inline std::string_view trim_right(std::string_view s) {
  return s.substr(0, trimmed_length(s));
}

// The text without its leading blanks.
inline std::string_view trim_left(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// ASCII upper case of one byte; bytes of 128 and above are left alone.
constexpr char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// A writable view of a fixed-length text owned elsewhere: an output argument
// of "any length". Assignment cuts or pads to the view's size.
class TextRef {
 public:
  TextRef(char* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t size() const { return size_; }
  char* data() const { return data_; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }

  void assign(std::string_view s) const {
    const std::size_t n = std::min(s.size(), size_);
    if (n > 0) std::memmove(data_, s.data(), n);
    std::memset(data_ + n, ' ', size_ - n);
  }
  void blank() const { std::memset(data_, ' ', size_); }

 private:
  char* data_;
  std::size_t size_;
};

template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t capacity = N;

  FixedText() { std::memset(data_, ' ', N); }
  FixedText(std::string_view s) { assign(s); }  // NOLINT: implicit by design
  FixedText(const char* s) { assign(s); }       // NOLINT

  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  FixedText& operator=(const char* s) {
    assign(s);
    return *this;
  }

  void assign(std::string_view s) {
    const std::size_t n = std::min(s.size(), N);
    if (n > 0) std::memmove(data_, s.data(), n);
    std::memset(data_ + n, ' ', N - n);
  }

  // All N characters, trailing blanks included.
  std::string_view view() const { return {data_, N}; }
  operator std::string_view() const { return view(); }  // NOLINT
  operator TextRef() { return TextRef(data_, N); }      // NOLINT

  // Length without trailing blanks.
  std::size_t len() const { return trimmed_length(view()); }
  std::string_view trimmed() const { return view().substr(0, len()); }

  // The first n characters (n is cut to N).
  std::string_view first(std::size_t n) const { return view().substr(0, std::min(n, N)); }

  char* data() { return data_; }
  const char* data() const { return data_; }
  char& operator[](std::size_t i) { return data_[i]; }
  char operator[](std::size_t i) const { return data_[i]; }
  constexpr std::size_t size() const { return N; }

  // The text with leading blanks removed, padded again to N.
  FixedText left_trimmed() const { return FixedText(trim_left(view())); }
  // The text upper-cased (ASCII letters only).
  FixedText upper() const {
    FixedText r = *this;
    for (std::size_t i = 0; i < N; ++i) r.data_[i] = upper_ascii(r.data_[i]);
    return r;
  }

  bool operator==(const FixedText& o) const { return std::memcmp(data_, o.data_, N) == 0; }
  std::string str() const { return std::string(view()); }

 private:
  char data_[N];
};

// Texts are equal when they are equal with trailing blanks ignored.
inline bool same_text(std::string_view a, std::string_view b) {
  return trim_right(a) == trim_right(b);
}

}  // namespace rtx
