// Reads a JSON text into a document while keeping track of where the parser
// is, so that a syntax error, a number beyond the range of a double or a key
// given twice can be reported with the key it belongs to.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace hostsim::detail {

// The printable form of a key for a message: bytes outside 32..126 become
// '?', and a key longer than 40 characters is cut with "...".
std::string printable_key(std::string_view key);

// The most characters of context (a key path, a value) an error line shows;
// longer context is cut and ends in "...".
inline constexpr std::size_t kContextShown = 200;
std::string shown_context(std::string_view text);

// How deep containers may nest; host.json needs four levels.
inline constexpr std::size_t kMaxDepth = 64;

// The most elements an array under a key of the top-level object may hold;
// a longer one is refused while it is parsed, before the document grows.
struct ArrayLimit {
  std::string_view key;
  std::size_t max;
  std::string_view what;  // "components": the message says "more than 650 components"
};

// Parses `text`. On failure returns false and sets `error` to one line,
// "KEY: reason" or just "reason" when the failure lies outside any key.
bool parse_json_text(std::string_view text, nlohmann::json& out, std::string& error,
                     std::span<const ArrayLimit> limits = {});

}  // namespace hostsim::detail
