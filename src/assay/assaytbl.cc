// RTX_ASSAYTBL: the reader of the property-table assay form. Each table is a
// property header followed directly by one line per component; every value
// of a table whose property the registry holds is stored, whatever its size.
#include "assay/assay_open.h"
#include "assay/assay_readers.h"
#include "assay/custpinf.h"
#include "assay/reader_steps.h"
#include "common/assay_columns.h"

namespace rtx {
namespace {

using namespace assay_columns::table;

// The name between the header's opening parenthesis and the first ")", as
// written, cut to 20 characters; empty when the line holds no ")".
std::string_view header_name(const AssayLine& line) {
  const std::string_view rest = line.from(kNameColumn);
  const std::size_t close = rest.find(')');
  if (close == std::string_view::npos) return {};
  return rest.substr(0, std::min(close, kNameWidth));
}

template <bool kListening>
class TableReader {
 public:
  TableReader(AssayReadArgs& a, Int unit, const store::Pin& pin)
      : a_(a), unit_(unit), pin_(pin), heard_(a) {
    index_.build(static_cast<Int>(a.components.size()), a.components);
  }

  void run() {
    while (find_line(
        unit_, line_, [](const AssayLine& l) { return l.holds(1, kHeaderMark); }, heard_)) {
      if (take_header() && !read_table()) return;
    }
  }

  // True when the file could not be read to its end.
  bool read_failed() const { return line_.failed(); }

 private:
  // Looks the header's property up; false when the registry lacks it.
  bool take_header() {
    const std::string_view written = header_name(line_);
    const FixedText<20> name(written);
    Int& prop = a_.state.table_property;
    const std::optional<store::Prop> found = find_property(a_.store.registry, name.view());
    if (found) prop = found->n;
    if (debug_wanted(a_.report_format)) write_lookup_debug(a_.history_unit, a_.file, name, prop);
    if (!found) {
      write_property_not_found(written);
      if (heard_.active()) (*heard_).assay_property_unknown(heard_.at(line_, kNameColumn), written);
      return false;
    }
    return true;
  }

  // Stores the table's component lines. The line that ends the table is
  // consumed. Returns false at the end of the file.
  bool read_table() {
    const store::Row row = pin_.row(store::Slot(a_.slot), store::Prop(a_.state.table_property));
    const store::RowWriter out(row);
    for (Int n = 0; n < kMaxDataLines; ++n) {
      const AssayLine::Read r = line_.read_from(unit_);
      if (r == AssayLine::Read::eof) return false;
      if (r == AssayLine::Read::error || !line_.holds(1, kComponentMark)) {
        if (heard_.active()) heard_.skipped(line_, r, AssaySkip::ended);
        return true;
      }
      const Int comp = component_at(line_, kIdColumn, index_, nerr_, heard_);
      Real v = 0.0;
      const bool read = value_from(line_, kValueColumn, v);
      if (read) out.put(store::Comp(comp), v);
      if (heard_.active())
        heard_.value(line_, kValueColumn, comp, a_.state.table_property, read, v);
    }
    return true;
  }

  AssayReadArgs& a_;
  Int unit_;
  const store::Pin& pin_;
  ReadListener<kListening> heard_;
  AssayLine line_;
  CompIndex index_;
  Int nerr_ = 0;  // components not found; not examined
};

}  // namespace

AssayStatus RTX_ASSAYTBL(AssayReadArgs& a) {
  return read_with_or_without_listener<TableReader>(a);
}

}  // namespace rtx
