// What the assay readers report of each value: one not read, one read up to
// a decimal comma, one given twice. It runs for every value the readers
// store, so nothing is copied unless the value gives a finding.
#include "check_listener.h"

namespace hostsim::check::detail {

void Listener::assay_value_unread(const ReadPlace& at, std::string_view field) {
  if (repeat_) return;
  flush();
  file_of(at).any_line = true;
  Place p = place(at);
  p.column += static_cast<int>(leading_blanks(field));
  const std::string t = first_token(field);
  add(p, Severity::error, "A004", "value '" + t + "' is not a number: nothing is stored for it",
      comma_decimal(t) ? "write the number with a decimal point, not a comma"
                       : "write a number, e.g. 0.500");
}

// Runs for every value the readers store: no text is copied unless the
// value gives a finding.
void Listener::assay_value(const ReadPlace& at, Int comp, Int prop, double value,
                           std::string_view field) {
  if (repeat_) return;
  if (pending_) flush();
  quiet_ = false;
  AssayFile& f = file_of(at);
  f.any_line = true;
  if (comp == 0 || prop == 0) return;
  const std::size_t lead = leading_blanks(field);
  const bool comma = holds_comma(field);
  const std::string_view t = comma ? first_word(field.substr(lead)) : std::string_view();
  const int line = static_cast<int>(at.line);
  const int column = static_cast<int>(at.column) + static_cast<int>(lead);
  if (comma && comma_decimal(std::string(t))) {
    add({place(at).file, line, column}, Severity::error, "A005",
        "value '" + std::string(t) + "' is read as " + number_text(value) +
            ": a comma ends a number",
        "write the number with a decimal point: " + dotted(std::string(t)));
  }
  if (sectioned_ && value >= kMissingMark) return;  // missing data, not stored
  ValueAt* kept = f.value(prop, comp);
  if (kept == nullptr) return;
  if (kept->line != 0) {
    add({place(at).file, line, column}, Severity::warning, "A006",
        "component " + comp_ids_[static_cast<std::size_t>(comp - 1)] + " is given twice for " +
            prop_names_[static_cast<std::size_t>(prop - 1)] +
            (kept->line == line ? " (also in column " + std::to_string(kept->column) + ")"
                                : " (also on line " + std::to_string(kept->line) + ")") +
            ": the run keeps this value, " + number_text(value),
        "remove one of the two lines");
  }
  *kept = ValueAt{line, column};
}

}  // namespace hostsim::check::detail
