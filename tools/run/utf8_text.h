// Names as JSON and HTML carry them: well-formed UTF-8.
//
// Names come from files a user wrote in any encoding (a crude name in
// Latin-1, a folder name, a component id in an assay); JSON and HTML need
// UTF-8. Every tool applies one rule where a name enters JSON or HTML:
// each byte that is not part of a well-formed UTF-8 sequence becomes
// U+FFFD, and everything else stays as it is. Text outputs and the files a
// tool writes back (configuration files) keep the bytes as given, so that
// a name still matches where it came from.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace hostsim {

// U+FFFD, the replacement character, in UTF-8.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence starting at s[i], or 0 when
// the bytes there are not one (overlong forms, surrogates and code points
// above U+10FFFF included).
std::size_t utf8_length(std::string_view s, std::size_t i);

// s with each byte that is not part of a well-formed sequence replaced by
// U+FFFD.
std::string valid_utf8(std::string_view s);

// The document with every string and every key made valid as above.
nlohmann::ordered_json valid_utf8_document(const nlohmann::ordered_json& doc);
nlohmann::json valid_utf8_document(const nlohmann::json& doc);

// A JSON string literal of s, made valid as above first (never throws).
std::string json_string(std::string_view s);

}  // namespace hostsim
