// Reads a JSON text into a document while keeping track of where the parser
// is, so that a syntax error, a number beyond the range of a double or a key
// given twice can be reported with the key it belongs to.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace hostsim::detail {

// The printable form of a key for a message: bytes outside 32..126 become
// '?', and a key longer than 40 characters is cut with "...".
std::string printable_key(std::string_view key);

// Parses `text`. On failure returns false and sets `error` to one line,
// "KEY: reason" or just "reason" when the failure lies outside any key.
bool parse_json_text(std::string_view text, nlohmann::json& out, std::string& error);

}  // namespace hostsim::detail
