// The blanks that lead a text, counted eight bytes at a time: the one count
// that the emulated host's text services (blanks only) and the free-form
// reader (blanks and tabs) use. The fast path reads a 64-bit word at a
// time on a little-endian processor; the general form, a byte at a time,
// is what every other processor and an RTX_GENERAL_PATHS build take, and a
// test compares the two on random texts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/cpu.h"

namespace rtx::text {

// Which bytes count as blank: the blank alone, or the blank and the tab.
enum class Blanks { blank, blank_or_tab };

template <Blanks kBlanks>
constexpr bool is_blank(char c) {
  return c == ' ' || (kBlanks == Blanks::blank_or_tab && c == '\t');
}

// A byte at a time.
template <Blanks kBlanks>
std::size_t leading_blanks_general(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank<kBlanks>(s[i])) ++i;
  return i;
}

namespace word {

// The high bit of each byte of x set where that byte is not the byte
// repeated in `pattern`; exact per byte (no carry crosses a byte).
constexpr std::uint64_t bytes_differ(std::uint64_t x, std::uint64_t pattern) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t t = x ^ pattern;
  return ((t & kLow7) + kLow7) | t;
}

inline constexpr std::uint64_t kBlankWord = 0x2020202020202020ULL;
inline constexpr std::uint64_t kTabWord = 0x0909090909090909ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each byte that is not blank.
template <Blanks kBlanks>
constexpr std::uint64_t not_blank(std::uint64_t x) {
  if constexpr (kBlanks == Blanks::blank) return bytes_differ(x, kBlankWord) & kHighBits;
  return bytes_differ(x, kBlankWord) & bytes_differ(x, kTabWord) & kHighBits;
}

}  // namespace word

// Eight bytes at a time: the first byte that is not blank is the lowest
// set high bit of the first word that holds one (little-endian order; a
// big-endian processor takes the general form). The last bytes, fewer than
// eight, a byte at a time.
template <Blanks kBlanks>
std::size_t leading_blanks_fast(std::string_view s) {
  if constexpr (std::endian::native != std::endian::little)
    return leading_blanks_general<kBlanks>(s);
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    if (const std::uint64_t other = word::not_blank<kBlanks>(x); other != 0)
      return i + static_cast<std::size_t>(std::countr_zero(other)) / 8;
  }
  while (i < n && is_blank<kBlanks>(p[i])) ++i;
  return i;
}

// How many bytes from the start of `s` are blanks.
template <Blanks kBlanks = Blanks::blank>
inline std::size_t leading_blanks(std::string_view s) {
  if constexpr (cpu::kFastPaths && std::endian::native == std::endian::little)
    return leading_blanks_fast<kBlanks>(s);
  else
    return leading_blanks_general<kBlanks>(s);
}

}  // namespace rtx::text
