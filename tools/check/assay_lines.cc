// What the assay readers report of the lines they pass over or refuse, in
// both forms: the property-table form (tables headed '**** PROPERTY (', a
// data line '  ** COMP ' with the id in columns 11-18) and the sectioned
// form (blocks headed ' COMPONENT', the id in columns 2-9).
#include <algorithm>
#include <string>
#include <string_view>

#include "check_listener.h"

namespace hostsim::check::detail {
namespace {

namespace table = rtx::assay_columns::table;
namespace sectioned = rtx::assay_columns::sectioned;
using rtx::assay_columns::kIdWidth;
using rtx::assay_columns::last_of;

// The readers' columns as the messages name them: "19", "11-18".
std::string column(std::size_t c) {
  return std::to_string(c);
}
std::string columns(std::size_t first, std::size_t width) {
  return column(first) + "-" + column(last_of(first, width));
}
std::string id_columns(bool in_sections) {
  return columns(in_sections ? sectioned::kIdColumn : table::kIdColumn, kIdWidth);
}
std::string id_column(bool in_sections) {
  return column(in_sections ? sectioned::kIdColumn : table::kIdColumn);
}
// The table form's data-line mark without its blanks ("** COMP"), and the
// column it starts in.
std::string_view component_word() {
  const std::string_view m = table::kComponentMark;
  const std::size_t first = m.find_first_not_of(' ');
  return m.substr(first, m.find_last_not_of(' ') - first + 1);
}
std::size_t component_word_column() {
  return table::kComponentMark.find_first_not_of(' ') + 1;
}
// The sectioned form's header as the reader finds it, from its column.
std::string sectioned_header_line() {
  return std::string(sectioned::kHeaderColumn - 1, ' ') + std::string(sectioned::kHeaderMark);
}

}  // namespace

// ---- assay files ----
void Listener::assay_not_found(std::string_view file, Int /*slot*/) {
  missing_assays.insert(std::string(file));
}

// A file read again for a second blend entry tells nothing new.
void Listener::assay_begun(std::string_view file, Int /*slot*/) {
  flush();
  quiet_ = false;
  repeat_ = !read_files_.insert(std::string(file)).second;
  ++file_number_;
  if (seen_.empty()) seen_.assign((nprops_ + 1) * (ncomp_ + 1), Seen{});
}

void Listener::assay_line_skipped(const ReadPlace& at, AssaySkip why, std::string_view text) {
  if (repeat_) return;
  const Place p = place(at);
  if (why == AssaySkip::unreadable) {
    flush();
    add(p, Severity::error, "A016",
        "line holds a NUL byte and cannot be read (inside a table it ends the table)",
        "remove the NUL byte (a binary or damaged file?)");
    return;
  }
  const std::string t = trim_right_copy(text);
  if (why == AssaySkip::ended) {
    flush();
    if (t.empty()) return;  // the blank line that ends a table or block
    if (!sectioned_ && t.rfind(table::kHeaderMark, 0) == 0) {
      pending_ = Pending{{p.file, p.line, p.column, Severity::error, "A018",
                          "table header directly after the last line of a table: the reader "
                          "takes it as the end of that table and skips this table",
                          "put a blank line before the header"},
                         0,
                         "data lines"};
      return;
    }
    if (looks_like_data(t)) {
      pending_ = Pending{misaligned(p, t, "the table ends here"), 0, "following data lines"};
      if (sectioned_) {
        pending_->finding.message = misaligned_sectioned(t) + ": the block ends here";
        pending_->finding.hint = "start the id in column " + id_column(true);
      }
    }
    return;
  }
  // Passed over while looking for a header or a title.
  // The loss of a line off its columns runs on over blank and other
  // lines until the reader takes a line again.
  const bool data = looks_like_data(t) || looks_like_header(t);
  if (!data) {
    quiet_ = false;
    return;
  }
  if (pending_ && !looks_like_header(t)) {
    ++pending_->lost;
    return;
  }
  flush();
  if (quiet_) return;  // the data lines of a table already reported
  if (looks_like_header(t)) {
    pending_ = Pending{
        {p.file, p.line, p.column, Severity::error, "A001",
         sectioned_
             ? "header line is not at its columns ('" + std::string(sectioned::kHeaderMark) +
                   "' must start in column " + column(sectioned::kHeaderColumn) +
                   "): the header and its block are skipped"
             : "table header does not match '" + std::string(table::kHeaderMark) + "' in columns " +
                   columns(1, table::kHeaderMark.size()) + ": the header and its table are skipped",
         sectioned_
             ? "start '" + std::string(sectioned::kHeaderMark) + "' in column " +
                   column(sectioned::kHeaderColumn)
             : "write the header as '" + std::string(table::kHeaderMark) + "NAME)' from column 1"},
        0,
        "data lines"};
    return;
  }
  pending_ =
      Pending{misaligned(p, t, "the reader is not in a table here"), 0, "following data lines"};
  if (sectioned_) {
    Finding& f = pending_->finding;
    f.column = static_cast<int>(t.find_first_not_of(' ')) + 1;
    const bool aligned =
        t.size() > 1 && t[0] == ' ' && t[1] != ' ' && t.find('\t') == std::string::npos;
    f.message = aligned ? "data line outside any block the reader reads (a section given twice, "
                          "or its header or title not found): it is not read"
                        : misaligned_sectioned(t) + ": the reader is not in a block here";
    f.hint = aligned ? "give each section once, in order, with its title and header"
                     : "start the id in column " + id_column(true);
  }
}

void Listener::assay_property_unknown(const ReadPlace& at, std::string_view name) {
  if (repeat_) return;
  flush();
  quiet_ = true;
  AssayFile& f = file_of(at);
  const Place p = place(at);
  const std::string n(name);
  f.unknown_properties.emplace(upper(trim(n)), p);
  if (trim(n).empty()) {
    add(p, Severity::warning, "A003",
        "property header without a closing ')': its table is not read",
        "write the header as '" + std::string(table::kHeaderMark) + "NAME)'");
    return;
  }
  add(p, Severity::warning, "A003",
      "property '" + trim(n) + "' is not a property of the host: its values are not read",
      suggestion(trim(n), prop_names_));
}

void Listener::assay_component_unknown(const ReadPlace& at, std::string_view field) {
  if (repeat_) return;
  flush();
  const Place p = place(at);
  const std::string raw(field);
  const std::string id = trim(raw);
  if (raw.find('\t') != std::string::npos) {
    add(p, Severity::error, "A001",
        "component field '" + tabs_as_blanks(raw) +
            "' holds a tab: the reader counts columns, a tab is one; the line's values are "
            "dropped",
        "replace each tab with blanks so the columns line up");
    return;
  }
  const std::size_t second = raw.find_first_not_of(' ', raw.find(' '));
  if (!sectioned_ && !raw.empty() && raw[0] != ' ' && second != std::string::npos &&
      std::find(comp_ids_.begin(), comp_ids_.end(), first_token(raw)) != comp_ids_.end()) {
    // The id is in place; the value begins inside the id's field.
    add({p.file, p.line, p.column + static_cast<int>(second)}, Severity::error, "A001",
        "the value after component id '" + first_token(raw) + "' starts in column " +
            std::to_string(p.column + static_cast<int>(second)) +
            ", inside the id's field (columns " + id_columns(false) +
            "): the line's values are dropped",
        "the value must start at column " + column(table::kValueColumn) + ": put " +
            std::to_string(static_cast<int>(table::kValueColumn) - p.column -
                           static_cast<int>(first_token(raw).size())) +
            " or more blanks after the id");
    return;
  }
  if (std::find(comp_ids_.begin(), comp_ids_.end(), first_token(raw)) != comp_ids_.end()) {
    add(p, Severity::error, "A001",
        "component id '" + first_token(raw) + "' is not at its columns (" + id_columns(sectioned_) +
            "): the line's values are dropped",
        "move the id to start in column " + id_column(sectioned_));
    return;
  }
  add(p, Severity::error, "A002",
      "component '" + id + "' is not a component of the host: the line's values are dropped",
      suggestion(id, comp_ids_));
}

bool Listener::looks_like_data(const std::string& t) const {
  const std::string blanks = trim(tabs_as_blanks(t));
  // The table form's mark, or the mark with no blank inside it.
  if (!sectioned_) return blanks.rfind(component_word(), 0) == 0 || blanks.rfind("**COMP", 0) == 0;
  return std::find(comp_ids_.begin(), comp_ids_.end(), first_token(t)) != comp_ids_.end();
}

bool Listener::looks_like_header(const std::string& t) const {
  const std::string blanks = trim(tabs_as_blanks(t));
  if (!sectioned_) return blanks.rfind("*", 0) == 0 && blanks.find("PROPERTY") != std::string::npos;
  return blanks.rfind(sectioned::kHeaderMark, 0) == 0 && t.rfind(sectioned_header_line(), 0) != 0;
}

Finding Listener::misaligned(const Place& p, const std::string& t,
                             const std::string& consequence) const {
  const std::size_t tab = t.find('\t');
  Place at = p;
  if (tab != std::string::npos) {
    at.column = static_cast<int>(tab) + 1;
    return {at.file,
            at.line,
            at.column,
            Severity::error,
            "A001",
            "data line holds a tab: the reader counts columns and a tab is one, so the line "
            "fails the column rules; " +
                consequence,
            "replace each tab with blanks so the columns line up"};
  }
  at.column = static_cast<int>(t.find_first_not_of(' ')) + 1;
  return {
      at.file,
      at.line,
      at.column,
      Severity::error,
      "A001",
      "data line is off its columns ('" + std::string(table::kComponentMark) + "' in columns " +
          columns(1, table::kComponentMark.size()) + ", the id in " + id_columns(false) +
          ", the value from " + column(table::kValueColumn) + "): " + consequence,
      "start '" + std::string(component_word()) + "' in column " + column(component_word_column())};
}

std::string Listener::misaligned_sectioned(const std::string& t) const {
  if (t.find('\t') != std::string::npos)
    return "data line holds a tab: the reader counts columns and a tab is one, so the line "
           "fails the column rules";
  return "data line is off its columns (the id in columns " + id_columns(true) +
         ", nothing in column " + column(sectioned::kIdColumn - 1) + ")";
}

}  // namespace hostsim::check::detail
