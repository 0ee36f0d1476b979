#include "common/free_form_reader.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/blank_run.h"
#include "common/cpu.h"

namespace rtx {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool ends_item(char c) {
  return is_blank(c) || c == ',' || c == '/';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Blanks and tabs, skipped eight bytes at a time: numbers in assay files
// stand right-aligned in wide fields.
std::size_t skip_blanks(std::string_view s) {
  return text::leading_blanks<text::Blanks::blank_or_tab>(s);
}

// The unquoted item starting at i.
std::string_view plain_item(std::string_view s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && !ends_item(s[j])) ++j;
  return s.substr(i, j - i);
}

// Checks the number form; copies it with a D exponent turned into E.
bool number_form(std::string_view item, char* buf, std::size_t cap, std::size_t& len) {
  if (item.size() + 1 > cap) return false;
  std::size_t i = 0, o = 0;
  auto copy = [&](char c) { buf[o++] = c; };
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
    if (item[i] == '-') copy('-');
    ++i;
  }
  std::size_t digits = 0;
  while (i < item.size() && is_digit(item[i])) copy(item[i++]), ++digits;
  if (i < item.size() && item[i] == '.') {
    copy(item[i++]);
    while (i < item.size() && is_digit(item[i])) copy(item[i++]), ++digits;
  }
  if (digits == 0) return false;
  if (i < item.size()) {
    char e = item[i];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
    copy('e');
    ++i;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) copy(item[i++]);
    std::size_t exp_digits = 0;
    while (i < item.size() && is_digit(item[i])) copy(item[i++]), ++exp_digits;
    if (exp_digits == 0 || i != item.size()) return false;
  }
  len = o;
  return true;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

// The value of the number item that starts at i, read in one pass, when its
// digits form an integer m below 2^53 and its power of ten (exponent less
// decimals) e lies in -22..22: m and 10^|e| are exact doubles, so one
// multiplication or division rounds exactly as a full conversion does.
// False for any other item, which then takes the general path (that also
// judges the item's form).
bool exact_number(std::string_view part, std::size_t i, double& value) {
  if constexpr (!cpu::kFastPaths) return false;
  const std::size_t n = part.size();
  auto at_end = [&](std::size_t j) { return j == n || ends_item(part[j]); };
  auto digit_at = [&](std::size_t j, unsigned& d) {
    d = static_cast<unsigned char>(part[j]) - unsigned{'0'};
    return d < 10;
  };
  const bool negative = part[i] == '-';
  if (part[i] == '-' || part[i] == '+') ++i;
  // Up to 19 digits fit an unsigned 64-bit integer; whether the integer is
  // exact as a double is asked once, at the end.
  std::uint64_t m = 0;
  unsigned d = 0;
  const std::size_t first = i;
  for (; i < n && digit_at(i, d); ++i) m = m * 10 + d;
  std::size_t digits = i - first;
  int decimals = 0;
  if (i < n && part[i] == '.') {
    const std::size_t after_point = ++i;
    for (; i < n && digit_at(i, d); ++i) m = m * 10 + d;
    decimals = static_cast<int>(i - after_point);
    digits += i - after_point;
  }
  if (digits == 0 || digits > 19 || m >= kExactMantissa) return false;
  int exponent = 0;
  if (!at_end(i)) {
    const char e = part[i++];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return false;
    const bool minus = i < n && part[i] == '-';
    if (i < n && (part[i] == '-' || part[i] == '+')) ++i;
    if (at_end(i)) return false;
    for (; !at_end(i); ++i) {
      if (!is_digit(part[i]) || exponent > 1000) return false;
      exponent = exponent * 10 + (part[i] - '0');
    }
    if (minus) exponent = -exponent;
  }
  const int e = exponent - decimals;
  if (e < -22 || e > 22) return false;
  const double mantissa = static_cast<double>(m);
  const double v = e < 0 ? mantissa / kExactPowers[-e] : mantissa * kExactPowers[e];
  value = negative ? -v : v;
  return true;
}

}  // namespace

std::string_view first_item(std::string_view part) {
  std::size_t i = skip_blanks(part);
  if (i >= part.size()) return {};
  char q = part[i];
  if (q == '\'' || q == '"') {
    std::size_t end = part.find(q, i + 1);
    if (end == std::string_view::npos) end = part.size();
    return part.substr(i + 1, end - i - 1);
  }
  return plain_item(part, i);
}

TextRead read_text(std::string_view part) {
  std::size_t i = skip_blanks(part);
  if (i >= part.size()) return {};
  char q = part[i];
  if (q == '\'' || q == '"') {
    std::size_t end = part.find(q, i + 1);
    if (end == std::string_view::npos) end = part.size();
    return {part.substr(i + 1, end - i - 1), ItemError::ok};
  }
  std::string_view item = plain_item(part, i);
  if (item.empty()) return {};
  return {item, ItemError::ok};
}

namespace {

// read_number for an item that exact_number does not take (it also judges
// the item's form), out of line so that the common path stays short.
RTX_NOINLINE NumberRead general_number(std::string_view part, std::size_t i) {
  if (part[i] == '\'' || part[i] == '"') return {0.0, ItemError::not_a_number};
  std::string_view item = plain_item(part, i);
  if (item.empty()) return {};
  // The number's text is copied (D exponent made E) into a buffer on the
  // stack; only an item too long for it takes one from the heap.
  char small[128];
  std::string large;
  char* buf = small;
  if (item.size() + 1 > sizeof small) {
    large.resize(item.size() + 1);
    buf = large.data();
  }
  std::size_t len = 0;
  if (!number_form(item, buf, item.size() + 1, len)) return {0.0, ItemError::not_a_number};
  double v = 0.0;
  auto res = std::from_chars(buf, buf + len, v);
  if (res.ec == std::errc::result_out_of_range || !std::isfinite(v))
    return {0.0, ItemError::out_of_range};
  if (res.ec != std::errc() || res.ptr != buf + len) return {0.0, ItemError::not_a_number};
  return {v, ItemError::ok};
}

}  // namespace

NumberRead read_number(std::string_view part) {
  std::size_t i = skip_blanks(part);
  if (i >= part.size()) return {};
  if (double v = 0.0; exact_number(part, i, v)) return {v, ItemError::ok};
  return general_number(part, i);
}

NumberRead number_detail::read_number_at(std::string_view part, std::size_t i) {
  if (double v = 0.0; exact_number(part, i, v)) return {v, ItemError::ok};
  return general_number(part, i);
}

}  // namespace rtx
