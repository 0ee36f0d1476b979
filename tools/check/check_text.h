// The small text tools that the findings share: names as the readers
// compare them, numbers as messages show them, near names and keywords.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "api/rtxassay.h"
#include "text_util.h"

namespace hostsim::check::detail {

std::string upper(std::string_view s);
// Without leading and trailing blanks and tabs.
std::string trim(std::string_view s);
// A crude name as the crude list compares names.
using rtx::normal_crude_name;
std::string tabs_as_blanks(std::string_view s);
// The text up to its first blank or tab.
std::string_view first_word(std::string_view s);
// The first word of a text, words ending at blanks and tabs.
std::string first_token(std::string_view s);
// The leading blanks of a field, counted eight bytes at a time; 0 for a
// field of blanks only.
inline std::size_t leading_blanks(std::string_view s) {
  const std::size_t n = hostsim::detail::leading_blanks(s);
  return n == s.size() ? 0 : n;
}

// The leading blanks of a value's field (as leading_blanks); most fields
// begin with their number within eight bytes, which one word tells.
RTX_ALWAYS_INLINE std::size_t field_lead(std::string_view s) {
  if constexpr (rtx::cpu::kFastPaths && std::endian::native == std::endian::little) {
    if (s.size() >= 8) {
      std::uint64_t x;
      std::memcpy(&x, s.data(), 8);
      if (const std::uint64_t other = rtx::text::word::not_blank<rtx::text::Blanks::blank>(x);
          other != 0)
        return static_cast<std::size_t>(std::countr_zero(other)) / 8;
    }
  }
  return leading_blanks(s);
}

// A value's field in one pass: its leading blanks (as leading_blanks) and
// whether it holds a comma. It runs for every value the readers store, so
// a field of eight bytes or more is read a word at a time, its last word
// overlapping the one before (a byte looked at twice changes neither
// answer); scan_field_general is the same a byte at a time.
struct FieldScan {
  std::size_t lead = 0;
  bool comma = false;
  friend bool operator==(const FieldScan&, const FieldScan&) = default;
};
FieldScan scan_field_general(std::string_view s);
RTX_ALWAYS_INLINE FieldScan scan_field(std::string_view s) {
  namespace word = rtx::text::word;
  if constexpr (!rtx::cpu::kFastPaths || std::endian::native != std::endian::little)
    return scan_field_general(s);
  const std::size_t n = s.size();
  if (n < 8) return scan_field_general(s);
  constexpr std::uint64_t kCommaWord = 0x2C2C2C2C2C2C2C2CULL;
  auto load = [&](std::size_t at) {
    std::uint64_t x;
    std::memcpy(&x, s.data() + at, 8);
    return x;
  };
  auto commas_in = [](std::uint64_t x) {
    return ~word::bytes_differ(x, kCommaWord) & word::kHighBits;
  };
  if (n <= 16) {
    // The usual field: two words, the second ending with the field (a
    // byte of the first that is blank is blank in it too).
    const std::uint64_t a = load(0), b = load(n - 8);
    const std::uint64_t in_a = word::not_blank<rtx::text::Blanks::blank>(a);
    const std::uint64_t in_b = word::not_blank<rtx::text::Blanks::blank>(b);
    const std::size_t lead = in_a != 0 ? static_cast<std::size_t>(std::countr_zero(in_a)) / 8
                             : in_b != 0
                                 ? n - 8 + static_cast<std::size_t>(std::countr_zero(in_b)) / 8
                                 : 0;
    return {lead, (commas_in(a) | commas_in(b)) != 0};
  }
  std::uint64_t commas = 0;
  for (std::size_t at = 0;; at += 8) {
    if (at + 8 > n) at = n - 8;
    commas |= commas_in(load(at));
    if (at + 8 == n) break;
  }
  return {field_lead(s), commas != 0};
}

std::string trim_right_copy(std::string_view s);
// Commas as decimal points.
std::string dotted(std::string t);
// "%.6g".
std::string number_text(double v);
// A digit, a comma and a digit: a decimal comma, which ends the number.
bool comma_decimal(const std::string& t);
// "1 line", "2 lines".
std::string plural(std::size_t n, const char* one, const char* many);
// A crude in a message: its name, or its blend entry when it has none.
std::string crude_label(const rtx::api::CrudeData& c);
// "did you mean 'X'?" when a name is near; else empty.
std::string suggestion(std::string_view name, const std::vector<std::string>& candidates);
// The nearest keyword phrase to a keyword field, with its entry number put
// back: "CRUDE 2 FLOWRATE" -> "did you mean 'CRUDE 2 FLOW RATE'?".
std::string keyword_suggestion(std::string_view field);

}  // namespace hostsim::check::detail
