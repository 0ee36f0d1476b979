// Small text helpers of the emulated host: texts arrive as (pointer,
// length) pairs, blank-padded; case changes touch ASCII letters only.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/blank_run.h"

namespace hostsim::detail {

// The text of a (pointer, length) argument; empty for a null pointer or a
// length below 1.
inline std::string_view text_arg(const char* p, std::int64_t n) {
  return (p != nullptr && n > 0) ? std::string_view(p, static_cast<std::size_t>(n))
                                 : std::string_view();
}

inline char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
inline char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Copies n bytes between buffers that do not overlap, by fixed-size moves
// instead of a library call: the last bytes first (a move that may overlap
// the ones after it), then 16 bytes at a time from the start. So each byte
// is last written by one move of a fixed grid, and a load of the copy soon
// after that lies within one 16-byte piece takes its bytes straight from
// that store; overlapping moves in the other order make such loads wait
// for the stores to retire (the readers load a line's columns right after
// the copy). Nothing past dst + n is written.
inline void copy_line(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    std::memcpy(dst + n - 16, src + n - 16, 16);
    for (std::size_t i = 0; i + 16 <= n; i += 16) std::memcpy(dst + i, src + i, 16);
  } else if (n >= 8) {
    std::memcpy(dst + n - 8, src + n - 8, 8);
    std::memcpy(dst, src, 8);
  } else if (n >= 4) {
    std::memcpy(dst + n - 4, src + n - 4, 4);
    std::memcpy(dst, src, 4);
  } else if (n > 0) {
    dst[n - 1] = src[n - 1];
    dst[n / 2] = src[n / 2];
    dst[0] = src[0];
  }
}

std::string to_upper_ascii(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

// Eight blanks as one 64-bit word, for the searches eight bytes at a time.
inline constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;

// The text without its trailing blanks, found eight bytes at a time from
// the end (the blanks that end a word are its last bytes in memory). Inline:
// HOST_STRLEN asks for it for every field a reader looks at.
inline std::string_view trim_trailing_blanks(std::string_view s) {
  const char* p = s.data();
  std::size_t n = s.size();
  for (; n >= 8; n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p + n - 8, 8);
    if (w != kEightBlanks) {
      const std::uint64_t d = w ^ kEightBlanks;  // non-zero in the bytes that are not blank
      const int bits =
          std::endian::native == std::endian::little ? std::countl_zero(d) : std::countr_zero(d);
      return std::string_view(p, n - static_cast<std::size_t>(bits) / 8);
    }
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string_view(p, n);
}

// The blanks that lead a text, counted eight bytes at a time (the count the
// module's free-form reader uses too). The usual line (the listing's, which
// the outcome watch hears by the hundred thousand) begins within its first
// two words.
inline std::size_t leading_blanks(std::string_view line) {
  return rtx::text::leading_blanks(line);
}

std::string_view trim_blanks(std::string_view s);

// A plex text word: the first four characters of `four` (blank-padded when
// shorter) in the word's first four bytes, in memory order, then four blanks.
std::int64_t text_word(std::string_view four);

}  // namespace hostsim::detail
