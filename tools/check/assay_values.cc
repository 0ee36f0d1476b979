// What the assay readers report of each value: one not read, one read up to
// a decimal comma, one given twice. It runs for every value the readers
// store, so nothing is copied unless the value gives a finding.
#include "check_listener.h"

namespace hostsim::check::detail {

void Listener::assay_value_unread(const ReadPlace& at, std::string_view field) {
  if (repeat_) return;
  flush();
  Place p = place(at);
  p.column += static_cast<int>(leading_blanks(field));
  const std::string t = first_token(field);
  add(p, Severity::error, "A004", "value '" + t + "' is not a number: nothing is stored for it",
      comma_decimal(t) ? "write the number with a decimal point, not a comma"
                       : "write a number, e.g. 0.500");
}

// Runs for every value the readers store: no text is copied unless the
// value gives a finding, and a value's place is kept only where a finding
// may name it.
void Listener::assay_value(const ReadPlace& at, Int comp, Int prop, double value,
                           std::string_view field) {
  if (repeat_) return;
  if (pending_) flush();
  quiet_ = false;
  if (comp == 0 || prop == 0) return;
  const std::size_t lead = leading_blanks(field);
  const int line = static_cast<int>(at.line);
  const int column = static_cast<int>(at.column) + static_cast<int>(lead);
  if (field.find(',') != std::string_view::npos) {
    const std::string t(first_word(field.substr(lead)));
    if (comma_decimal(t))
      add({place(at).file, line, column}, Severity::error, "A005",
          "value '" + t + "' is read as " + number_text(value) + ": a comma ends a number",
          "write the number with a decimal point: " + dotted(t));
  }
  if (sectioned_ && value >= kMissingMark) return;  // missing data, not stored
  const std::size_t ncomp = comp_ids_.size();
  if (prop < 1 || comp < 1 || static_cast<std::size_t>(prop) > prop_names_.size() ||
      static_cast<std::size_t>(comp) > ncomp)
    return;
  const std::size_t at_seen =
      static_cast<std::size_t>(prop) * (ncomp + 1) + static_cast<std::size_t>(comp);
  ValueAt& kept = seen_[at_seen];
  if (kept.line != 0) {
    add({place(at).file, line, column}, Severity::warning, "A006",
        "component " + comp_ids_[static_cast<std::size_t>(comp - 1)] + " is given twice for " +
            prop_names_[static_cast<std::size_t>(prop - 1)] +
            (kept.line == line ? " (also in column " + std::to_string(kept.column) + ")"
                               : " (also on line " + std::to_string(kept.line) + ")") +
            ": the run keeps this value, " + number_text(value),
        "remove one of the two lines");
  } else {
    seen_set_.push_back(static_cast<std::uint32_t>(at_seen));
  }
  kept = ValueAt{line, column};
  if (prop <= kVpctSlot) *file_of(at).value(prop, comp) = kept;
}

}  // namespace hostsim::check::detail
