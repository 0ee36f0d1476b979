// Rules of the driver's listings and boxes: a few leading blanks and a run
// of one character.
#pragma once

#include <cstddef>
#include <string>

namespace rtx::driver {

inline std::string rule_text(std::size_t blanks, std::size_t count, char c) {
  std::string rule(blanks, ' ');
  rule.append(count, c);
  return rule;
}

}  // namespace rtx::driver
