#include "common/free_form_reader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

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

std::size_t skip_blanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return i;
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

NumberRead read_number(std::string_view part) {
  std::size_t i = skip_blanks(part);
  if (i >= part.size()) return {};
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

}  // namespace rtx
