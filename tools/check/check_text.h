// The small text tools that the findings share: names as the readers
// compare them, numbers as messages show them, near names and keywords.
#pragma once

#include <cstddef>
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
// The leading blanks of a field, counted eight bytes at a time (it runs
// for every value read); 0 for a field of blanks only.
inline std::size_t leading_blanks(std::string_view s) {
  const std::size_t n = hostsim::detail::leading_blanks(s);
  return n == s.size() ? 0 : n;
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
