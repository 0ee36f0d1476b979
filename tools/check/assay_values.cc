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

// What is kept of a value read for a known component and property, its
// field scanned: a comma in it, the place for the values given twice and,
// for the standard properties, the place a finding may name. Nothing is
// copied unless the value gives a finding (they are made out of line).
// `at` names the line; the value's field begins at `from`.
RTX_ALWAYS_INLINE void Listener::keep_value(const ReadPlace& at, Int from, Int comp, Int prop,
                                            double value, std::string_view field, FieldScan scan) {
  const int line = static_cast<int>(at.line);
  const int column = static_cast<int>(from) + static_cast<int>(scan.lead);
  if (scan.comma) decimal_comma({at.file, at.line, from}, field.substr(scan.lead), column, value);
  if (sectioned_ && value >= kMissingMark) return;  // missing data, not stored
  if (prop < 1 || comp < 1 || static_cast<std::size_t>(prop) > nprops_ ||
      static_cast<std::size_t>(comp) > ncomp_)
    return;
  Seen& seen =
      seen_[static_cast<std::size_t>(prop) * (ncomp_ + 1) + static_cast<std::size_t>(comp)];
  if (seen.file == file_number_)
    given_twice({at.file, at.line, from}, comp, prop, value, seen.at, column);
  seen = {ValueAt{line, column}, file_number_};
  if (prop <= kVpctSlot) *file_of(at).value(prop, comp) = seen.at;
}

// A value at a time: a line of one value (the table form, the breakdown
// block), and the general form of a line of several, which the readers'
// calls reach through ReadObserver::assay_line_values when the fast paths
// are off.
void Listener::assay_value(const ReadPlace& at, Int comp, Int prop, double value,
                           std::string_view field) {
  if (repeat_) return;
  if (pending_) flush();
  quiet_ = false;
  if (comp == 0 || prop == 0) return;
  keep_value(at, at.column, comp, prop, value, field, scan_field(field));
}

// A line at a time, for every data line the readers read: one call, and
// the line's fields, each the tail of the one before, are looked through
// for a comma only up to the first without one.
void Listener::assay_line_values(const ReadPlace& line_at, Int comp,
                                 std::span<const rtx::AssayValue> values, std::string_view text) {
  if constexpr (!rtx::cpu::kFastPaths) {
    ReadObserver::assay_line_values(line_at, comp, values, text);
    return;
  }
  if (repeat_) return;
  bool comma_free = false;
  for (const rtx::AssayValue& v : values) {
    const std::string_view field =
        text.substr(std::min(static_cast<std::size_t>(v.column - 1), text.size()));
    if (!v.read) {
      assay_value_unread({line_at.file, line_at.line, v.column}, field);
      continue;
    }
    if (pending_) flush();
    quiet_ = false;
    if (comp == 0 || v.prop == 0) continue;
    FieldScan scan;
    if (comma_free) {
      scan.lead = field_lead(field);
    } else {
      scan = scan_field(field);
      comma_free = !scan.comma;
    }
    keep_value(line_at, v.column, comp, v.prop, v.value, field, scan);
  }
}

void Listener::decimal_comma(const ReadPlace& at, std::string_view from_number, int column,
                             double value) {
  const std::string t(first_word(from_number));
  if (!comma_decimal(t)) return;
  add({place(at).file, static_cast<int>(at.line), column}, Severity::error, "A005",
      "value '" + t + "' is read as " + number_text(value) + ": a comma ends a number",
      "write the number with a decimal point: " + dotted(t));
}

void Listener::given_twice(const ReadPlace& at, Int comp, Int prop, double value,
                           const ValueAt& kept, int column) {
  const int line = static_cast<int>(at.line);
  add({place(at).file, line, column}, Severity::warning, "A006",
      "component " + comp_ids_[static_cast<std::size_t>(comp - 1)] + " is given twice for " +
          prop_names_[static_cast<std::size_t>(prop - 1)] +
          (kept.line == line ? " (also in column " + std::to_string(kept.column) + ")"
                             : " (also on line " + std::to_string(kept.line) + ")") +
          ": the run keeps this value, " + number_text(value),
      "remove one of the two lines");
}

}  // namespace hostsim::check::detail
