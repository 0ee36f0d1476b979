/*
 * Works on copies or views, so no input is changed; case folding goes through upper_ascii and
 * lower_ascii, and bytes that are not ASCII letters pass as they are.
 */
#include "text_util.h"

#include <cstring>

namespace hostsim::detail {

std::string to_upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  // Cutting the end first leaves an all-blank text empty, so no blanks remain to count.
  s = trim_trailing_blanks(s);
  return s.substr(leading_blanks(s));
}

std::int64_t text_word(std::string_view four) {
  char bytes[8];
  std::memset(bytes, ' ', sizeof bytes);
  if (!four.empty()) std::memcpy(bytes, four.data(), four.size() < 4 ? four.size() : 4);
  std::int64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace hostsim::detail
