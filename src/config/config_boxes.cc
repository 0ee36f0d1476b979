/*
 * Composes error messages as lists of lines and writes such a list to an output unit. Each message
 * function assembles only a body; reader_box or list_box hands it to framed, which adds the rules
 * and the indent. The message functions just return lines: nothing is printed until a caller
 * passes them to write_box, and counting the error stays with the caller. Body texts are neither
 * cut nor padded to the width of the rules, so a long name runs past the frame.
 */
#include "config/config_boxes.h"

#include <initializer_list>
#include <span>
#include <utility>

#include "common/field_format.h"
#include "host/host.h"

namespace rtx::config {
namespace {

constexpr std::string_view kReaderTop = "+---------------------- ERROR ---------------------+";
constexpr std::string_view kReaderBottom = "+--------------------------------------------------+";
constexpr std::string_view kListTop = "+------------------------ ERROR -----------------------+";
constexpr std::string_view kListBottom = "+------------------------------------------------------+";
// The lengths are those of the rules alone. With the five blanks of the indent a reader rule ends
// in column 57 and a crude-list rule in column 61.
static_assert(kReaderTop.size() == 52 && kReaderBottom.size() == 52);
static_assert(kListTop.size() == 56 && kListBottom.size() == 56);

constexpr std::string_view kColumn6 = "     ";

std::string from_column_6(std::string_view text) {
  if (text.empty()) return {};
  std::string line(kColumn6);
  line.append(text);
  return line;
}

// The result has three lines more than the body when leading_empty is set, otherwise two. Every
// text is copied, so the body need not outlive the call.
BoxLines framed(std::string_view top, std::string_view bottom, bool leading_empty,
                std::span<const std::string> body) {
  BoxLines box;
  if (leading_empty) box.emplace_back();
  box.push_back(from_column_6(top));
  for (const std::string& text : body) box.push_back(from_column_6(text));
  box.push_back(from_column_6(bottom));
  return box;
}

BoxLines reader_box(std::span<const std::string> body) {
  return framed(kReaderTop, kReaderBottom, true, body);
}

BoxLines reader_box(std::initializer_list<std::string> body) {
  // The span points at the strings of the caller's braced list, which live until the caller's full
  // expression ends. That is long enough, because framed has copied them by then.
  return reader_box(std::span<const std::string>(body.begin(), body.size()));
}

BoxLines list_box(std::initializer_list<std::string> body) {
  return framed(kListTop, kListBottom, false,
                std::span<const std::string>(body.begin(), body.size()));
}

// An integer right-justified in w columns (asterisks when it does not fit).
std::string field_int(Int v, int w) {
  std::string s;
  fmt::put_I(s, v, w);
  return s;
}

std::string quoted(std::string_view text) {
  std::string s = "\"";
  s.append(text);
  s.push_back('"');
  return s;
}

// The two blanks in front come on top of the five that framed adds, so the text starts in column
// 8, just inside the frame.
std::string reading_line(std::string_view model) {
  return "  Reading " + quoted(model) + " configuration file.";
}

}  // namespace

// The box is only read, which lets IniReader::report send the same one to two units.
void write_box(Int unit, const BoxLines& box) {
  for (const std::string& line : box) host::write_line(unit, line);
}

BoxLines open_failed_box(std::string_view model, Int status) {
  return reader_box(
      {"",
       "  Error = " + field_int(status, 6) + " Opening " + quoted(model) + " configuration file.",
       ""});
}

BoxLines close_failed_box(std::string_view model) {
  return reader_box({"", "  Closing " + quoted(model) + " configuration file.", ""});
}

// Shows the file and the limit but not the index that broke the limit, so the caller passes no
// index.
BoxLines crude_file_index_box(std::string_view model, std::string_view file, Int max_cruds) {
  return reader_box({"", reading_line(model), "",
                     "  Too many crude files included in " + std::string(file), "",
                     "  MAX = " + field_int(max_cruds, 3), ""});
}

// The index arrives as text and is printed unconverted, so one that is not a number still shows as
// it was handed in.
BoxLines crude_name_index_box(std::string_view model, std::string_view word3) {
  return reader_box(
      {"", reading_line(model), "", "  Line:  CRUDE NAME (" + std::string(word3) + ")", ""});
}

// An index of 51 prints as " 51" in its three columns; 1000 needs four and shows as asterisks, so
// the box then no longer tells the value.
BoxLines blend_index_box(std::string_view model, Int index, Int max_blend) {
  return reader_box(
      {"", reading_line(model), "", "  FLOW VARIABLE index is not between 1 and MAX_BLEND.", "",
       "      INDEX = " + field_int(index, 3), "  MAX_BLEND = " + field_int(max_blend, 3), ""});
}

BoxLines keyword_box(std::string_view model, Int line_number, std::string_view field) {
  return reader_box({"", reading_line(model), "",
                     "  Invalid keywords identified on line " + field_int(line_number, 6),
                     "  in field " + quoted(field), "  Check the ORX manual for valid keywords.",
                     ""});
}

// The box only announces the change to -1. The value comes in as a copy, and nothing here sets the
// caller's variable.
BoxLines status_box(std::string_view model, Int info) {
  return reader_box(
      {"  In model " + quoted(model) + " --- INFO = " + field_int(info, 3) + " ---> set to -1"});
}

// Entry, length and limit are neighbouring integers of one type: a swapped pair compiles and shows
// up only in the printed text.
BoxLines long_name_box(std::string_view model, std::string_view name, Int entry, Int length,
                       Int limit) {
  return reader_box({"", reading_line(model), "", "  Crude name " + quoted(name),
                     "  of entry " + field_int(entry, 3) + " is " + field_int(length, 3) +
                         " characters long; the limit is " + field_int(limit, 3) + ".",
                     ""});
}

BoxLines invalid_number_box(std::string_view model, Int line_number, std::string_view value) {
  return reader_box({"", reading_line(model), "",
                     "  Invalid number on line " + field_int(line_number, 6),
                     "  Expected a finite number in " + quoted(value), ""});
}

namespace {

// What is wrong with a blending rule: one or two lines.
std::vector<std::string> rule_problem(RuleKeyword keyword, RuleProblem problem,
                                      std::string_view text) {
  // The keyword matters only for word_count and given_twice, whose wording serves both kinds of
  // line. The other problems have a fixed text.
  const bool basis = keyword == RuleKeyword::basis;
  switch (problem) {
    case RuleProblem::word_count:
      return {std::string("  Expected a property name and ") + (basis ? "a basis" : "an index") +
              " in " + quoted(text)};
    case RuleProblem::unknown_property:
      return {"  No host property is named " + quoted(text) + "."};
    case RuleProblem::unknown_basis:
      // The names are spelled out in this text, apart from the table in blend_rules.cc that the
      // lookup uses. A basis added there must be added here too.
      return {"  Unknown basis " + quoted(text) + ".", "  The bases are MASS, VOLUME and MOLE."};
    case RuleProblem::unknown_index:
      return {"  Unknown index " + quoted(text) + ".",
              "  The indices are LINEAR, REFUTAS, POUR, FLASH and RVP."};
    case RuleProblem::given_twice:
      return {std::string("  The ") + (basis ? "basis" : "index") + " of " + quoted(text) +
              " is given twice."};
  }
  // Reached only by a value that is none of the enumerators; the box then carries just its line
  // number.
  return {};
}

}  // namespace

BoxLines blend_rule_box(std::string_view model, Int line_number, RuleKeyword keyword,
                        RuleProblem problem, std::string_view text) {
  // Built as a vector because the problem adds one line or two. An unknown basis gives 4 + 2 + 1 =
  // 7 body lines and, once framed, a box of 10.
  std::vector<std::string> body = {"", reading_line(model), "",
                                   "  Invalid blend rule on line " + field_int(line_number, 6)};
  // The loop keeps the returned vector alive until it ends, so its strings can be moved out
  // instead of copied.
  for (std::string& line : rule_problem(keyword, problem, text)) body.push_back(std::move(line));
  body.emplace_back();
  return reader_box(body);
}

BoxLines list_index_box(std::string_view action, Int index, Int max_index) {
  return list_box({"  Subroutine RTX_CRUDLIST:   Crude index is too large.", "",
                   "     ACTION  = " + std::string(action), "     INDX    = " + field_int(index, 3),
                   "     MAXINDX = " + field_int(max_index, 3)});
}

// LENGTH is the size of normal_form itself, so the caller has to pass the name without its
// padding, or the blanks would be counted.
BoxLines list_name_box(std::string_view action, Int index, std::string_view normal_form,
                       Int max_length) {
  return list_box({"  Subroutine RTX_CRUDLIST:   Crude name is too long.", "",
                   "     ACTION  = " + std::string(action), "     INDX    = " + field_int(index, 3),
                   "     LENGTH  = " + field_int(static_cast<Int>(normal_form.size()), 3),
                   "     MAXLEN  = " + field_int(max_length, 3), "",
                   "  >>>>" + std::string(normal_form) + "<<<<"});
}

}  // namespace rtx::config
