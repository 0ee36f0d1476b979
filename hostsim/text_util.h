// Small text helpers of the emulated host: texts arrive as (pointer,
// length) pairs, blank-padded; case changes touch ASCII letters only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

std::string to_upper_ascii(std::string_view s);
bool iequals_ascii(std::string_view a, std::string_view b);

std::string_view trim_trailing_blanks(std::string_view s);
std::string_view trim_blanks(std::string_view s);

// A plex text word: the first four characters of `four` (blank-padded when
// shorter) in the word's first four bytes, in memory order, then four blanks.
std::int64_t text_word(std::string_view four);

}  // namespace hostsim::detail
