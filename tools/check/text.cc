// The small text tools of the findings: names as the readers compare them,
// numbers as messages show them, suggestions of near names and keywords.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "check_text.h"
#include "nearest.h"

namespace hostsim::check::detail {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

std::string tabs_as_blanks(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

// The text up to its first blank or tab.
std::string_view first_word(std::string_view s) {
  std::size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  return s.substr(0, end);
}

// The first word of a text, words ending at blanks and tabs. It runs for
// every value read, so it is a plain scan.
std::string first_token(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t first = 0;
  while (first < s.size() && blank(s[first])) ++first;
  std::size_t end = first;
  while (end < s.size() && !blank(s[end])) ++end;
  return std::string(s.substr(first, end - first));
}

std::string number_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A digit, a comma and a digit: a decimal comma, which ends the number.
bool comma_decimal(const std::string& t) {
  for (std::size_t i = 1; i + 1 < t.size(); ++i)
    if (t[i] == ',' && std::isdigit(static_cast<unsigned char>(t[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(t[i + 1])))
      return true;
  return false;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A crude in a message: its name, or its blend entry when it has none.
std::string crude_label(const rtx::api::CrudeData& c) {
  return c.name.empty() ? "of blend entry " + std::to_string(c.entry) + " (no name)"
                        : "'" + c.name + "'";
}

// "did you mean 'X'?" when a name is near.
std::string suggestion(std::string_view name, const std::vector<std::string>& candidates) {
  const std::optional<std::string> near = nearest_name(name, candidates);
  return near ? "did you mean '" + *near + "'?" : std::string();
}

// What a keyword line may say, for suggestions: "n" stands for an entry
// number.
const std::vector<std::string>& keyword_phrases() {
  static const std::vector<std::string> phrases = {"TITLE",
                                                   "ASSAY DATA FORMAT",
                                                   "ASSAY BLEND BLOCK",
                                                   "ASSAY BLEND STREAM",
                                                   "ASSAY BLEND COMP",
                                                   "REPORT FORMAT",
                                                   "TOTAL CRUDE FLOW",
                                                   "TOTAL CRUDE FLOW UNITS",
                                                   "MODEL TYPE",
                                                   "STREAM COMP",
                                                   "CRUDE NAME n",
                                                   "CRUDE FILE n",
                                                   "CRUDE n IN BLEND",
                                                   "CRUDE n FLOW RATE",
                                                   "FLOW VARIABLE n",
                                                   "CUSTOM PROPERTY"};
  return phrases;
}

// The nearest keyword phrase to a keyword field, with its entry number put
// back: "CRUDE 2 FLOWRATE" -> "CRUDE 2 FLOW RATE".
std::string keyword_suggestion(std::string_view field) {
  std::string pattern, number;
  for (const std::string& word : [&] {
         std::vector<std::string> words;
         std::string w;
         for (char c : upper(field) + " ") {
           if (c == ' ' || c == '\t') {
             if (!w.empty()) words.push_back(w);
             w.clear();
           } else {
             w += c;
           }
         }
         return words;
       }()) {
    const bool digits = std::all_of(word.begin(), word.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c));
    });
    if (!pattern.empty()) pattern += ' ';
    if (digits && number.empty()) {
      number = word;
      pattern += 'n';
    } else {
      pattern += word;
    }
  }
  const std::optional<std::string> near = nearest_name(pattern, keyword_phrases());
  if (!near) return {};
  std::string phrase = *near;
  const std::size_t n = phrase.find(" n");
  if (n != std::string::npos && !number.empty()) phrase.replace(n + 1, 1, number);
  return "did you mean '" + phrase + "'?";
}

FieldScan scan_field_general(std::string_view s) {
  FieldScan scan;
  scan.lead = leading_blanks(s);
  scan.comma = s.find(',') != std::string_view::npos;
  return scan;
}

std::string trim_right_copy(std::string_view s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string dotted(std::string t) {
  std::replace(t.begin(), t.end(), ',', '.');
  return t;
}

}  // namespace hostsim::check::detail
