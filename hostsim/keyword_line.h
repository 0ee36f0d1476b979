// The parts of one keyword line `KEYWORD WORDS = value`, as the keyword
// reader of the configuration files splits it; shared with the runner's
// tools whose input files are written in the same style.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hostsim {

// True for a blank line and a line whose first non-blank character is '!'
// or '#' (tabs read as blanks).
bool is_keyword_comment(std::string_view line);

struct KeywordFields {
  std::string_view keyword;  // the text before the first '=' (the whole line without one)
  std::string_view value;    // from the first non-blank after the '=' to the line's last non-blank
  std::size_t value_column = 0;  // 1-based column of the value's first character
};

// Splits a line (tabs already read as blanks) at its first '='.
KeywordFields split_keyword_fields(std::string_view line);

// Word `n` (0-based) of a keyword field, upper-cased and cut to four
// characters; empty when the field has fewer words.
std::string keyword_word(std::string_view keyword, std::size_t n);

}  // namespace hostsim
