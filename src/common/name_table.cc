/*
 * Compares names byte by byte after ASCII upper-casing; lengths must match, so trailing blanks
 * count.
 */
#include "common/name_table.h"

#include "common/fixed_text.h"

namespace rtx {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (upper_ascii(a[k]) != upper_ascii(b[k])) return false;
  }
  return true;
}

}  // namespace rtx
