// The normal form of a crude name, in which the crude list, the blend
// entries and every tool compare names: leading and trailing blanks
// dropped, ASCII letters upper-cased, every run of blanks as one blank.
// Only the blank counts as blank: a tab, or any other byte, is kept as it
// is (the keyword reader hands a quoted name over with its tabs, and the
// module compares them as written). "  arab   light " and "ARAB LIGHT"
// have one normal form; "ARAB\tLIGHT" another.
#pragma once

#include <string>
#include <string_view>

namespace rtx {

inline std::string normal_crude_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace rtx
