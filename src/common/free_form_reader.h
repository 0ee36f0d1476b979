// Reading the first free-form item of a part of a line.
//
// Leading blanks (and tabs) are skipped. An item is quoted (from an
// apostrophe or quotation mark to the next same mark, or to the end of the
// part) or runs to the first blank, tab, comma or slash. Parsing never
// throws; it allocates only for a number item over 127 characters long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/cpu.h"

namespace rtx {

enum class ItemError {
  ok,
  // The part holds no item: it is empty or blank, or its first non-blank
  // character ends an item (a comma or a slash).
  no_item,
  // The item is not of the number form: optional sign, digits with an
  // optional point (at least one digit), optional exponent of E or D (either
  // case) with an optional sign and at least one digit. A quoted item is
  // never a number.
  not_a_number,
  // The item has the number form but lies outside the range of a double
  // (1e400, 1e-400).
  out_of_range,
};

struct NumberRead {
  double value = 0.0;  // set only when err is ok
  ItemError err = ItemError::no_item;
};

struct TextRead {
  std::string_view text;  // the item without its quotes
  ItemError err = ItemError::no_item;
};

// The first item of the part, as a number.
NumberRead read_number(std::string_view part);
// read_number for a part of a line just read, followed in memory by a
// blank and then by a byte that is neither a blank nor a tab (the assay
// readers' lines end in a NUL after their blank; a std::string's
// terminator serves too); inline, as the assay readers call it for every
// value.
inline NumberRead read_number_padded(std::string_view part);
// The first item of the part, as a text.
TextRead read_text(std::string_view part);
// The first item of the part, unquoted and as written (for messages).
std::string_view first_item(std::string_view part);

namespace number_detail {

inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// read_number of the part whose first item starts at i (after its blanks),
// by the general paths.
NumberRead read_number_at(std::string_view part, std::size_t i);

// The digits from p on appended to m (m * 10 + digit each); the byte after
// them. Two at a time, so that the chain through m takes one step (times
// 100 plus the pair) for two digits. The byte after the first non-digit
// is read too: it must be readable.
RTX_ALWAYS_INLINE const char* take_digits(const char* p, std::uint64_t& m) {
  for (;;) {
    const unsigned d0 = static_cast<unsigned char>(p[0]) - unsigned{'0'};
    const unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    if (d0 >= 10) return p;
    if (d1 >= 10) {
      m = m * 10 + d0;
      return p + 1;
    }
    m = m * 100 + (d0 * 10 + d1);
    p += 2;
  }
}

}  // namespace number_detail

// Blanks are skipped one byte at a time: the line has just been copied into
// place, by stores of whatever width the copy chose, and a wider load that
// spans two of them waits until both are done. The byte after the blank
// that follows the part stops that loop, so it needs no test of the part's
// end either (only once, after it). The short path then takes
// the form assay files hold: an optional sign, digits, optionally a point
// and more digits, at most 15 digits in all, then the end of the item. The
// blank after the part stops each digit loop, so no step tests the part's
// end. Its value is m / 10^q with m below 10^15 and q at most 15, both
// exact doubles: one correctly rounded division, which is what the general
// paths give the same item. Any other item takes those paths.
inline NumberRead read_number_padded(std::string_view part) {
  if constexpr (!cpu::kFastPaths) return read_number(part);
  const char* const start = part.data();
  const char* const end = start + part.size();
  const char* p = start;
  while (*p == ' ' || *p == '\t') ++p;
  if (p >= end) return {};
  const char* const item = p;
  const bool negative = *p == '-';
  p += *p == '-' || *p == '+';
  const char* const first = p;
  std::uint64_t m = 0;
  p = number_detail::take_digits(p, m);
  std::size_t digits = static_cast<std::size_t>(p - first);
  std::size_t decimals = 0;
  if (*p == '.') {
    const char* const after_point = ++p;
    p = number_detail::take_digits(p, m);
    decimals = static_cast<std::size_t>(p - after_point);
    digits += decimals;
  }
  const bool ended = p == end || *p == ' ' || *p == ',' || *p == '/' || *p == '\t';
  if (digits - 1 < 15 && ended) {
    const double v = static_cast<double>(m) / number_detail::kPowersOfTen[decimals];
    return {negative ? -v : v, ItemError::ok};
  }
  return number_detail::read_number_at(part, static_cast<std::size_t>(item - start));
}

}  // namespace rtx
