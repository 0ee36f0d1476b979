// RTX_ASSAYSEC: the reader of the sectioned assay form. One pass through the
// three sections (pseudocomponent breakdown, physical properties, petroleum
// properties summary), storing every value whose component and property the
// run knows.
#include <array>
#include <optional>
#include <utility>

#include "assay/assay_open.h"
#include "assay/assay_readers.h"
#include "assay/custpinf.h"
#include "assay/reader_steps.h"
#include "common/assay_columns.h"
#include "host/host.h"

namespace rtx {
namespace {

using namespace assay_columns::sectioned;

bool is_end_line(const AssayLine& line) {
  return line.holds(kTitleColumn, kEndLine);
}
bool is_component_header(const AssayLine& line) {
  return line.holds(kHeaderColumn, kHeaderMark);
}
bool below_threshold(Real v) {
  return v < kMissingMark;
}

// The header's short names for specific gravity and molecular weight.
void rename_short_name(FixedText<20>& name) {
  if (name.first(4) == "SG  ") name = "SPGR";
  if (name.first(4) == "MW  ") name = "MOLW";
}

// Property index of a header name, 0 when the registry does not hold it.
Int property_of(const store::Registry& registry, const FixedText<20>& name) {
  const std::optional<store::Prop> p = find_property(registry, name.view());
  return p ? p->n : 0;
}

// Names and property indices of the header's fields; a field the header line
// does not reach gives no name and index 0.
template <std::size_t N, bool kListening>
void take_header(const store::Registry& registry, const AssayLine& line,
                 const std::array<std::size_t, N>& starts, std::array<Int, N>& props,
                 const ReadListener<kListening>& heard) {
  const std::size_t len = line.length();
  std::array<FixedText<20>, N> names;
  for (std::size_t k = 0; k < N; ++k) {
    names[k] = "";
    props[k] = 0;
    if (len < starts[k]) continue;
    host::ltrim(names[k], line.cols(starts[k], starts[k] + kNameField - 1));
    rename_short_name(names[k]);
    props[k] = property_of(registry, names[k]);
    if (props[k] == 0 && heard.active() && names[k].len() > 0)
      (*heard).assay_property_unknown(heard.at(line, starts[k]), names[k].trimmed());
  }
}

enum class BlockEnd { blank, limit, eof, error, end_line };

template <bool kListening>
class SectionReader {
 public:
  SectionReader(AssayReadArgs& a, Int unit, const store::Pin& pin)
      : a_(a), unit_(unit), pin_(pin), heard_(a) {
    index_.build(static_cast<Int>(a.components.size()), a.components);
  }

  void run() {
    if (!section1()) return;
    if (!section2()) return;
    section3();
  }

  // True when the file could not be read to its end.
  bool read_failed() const { return line_.failed(); }

 private:
  bool section1() {
    if (!find_line(
            unit_, line_, [](const AssayLine& l) { return l.holds(kTitleColumn, kBreakdownTitle); },
            heard_))
      return false;
    if (!find_line(
            unit_, line_,
            [](const AssayLine& l) {
              return is_component_header(l) || l.holds(kPercentColumn, kPercentMark);
            },
            heard_))
      return false;
    const Int vpct = look_up_vpct();
    if (vpct == 0) return true;
    const store::Row row = pin_.row(store::Slot(a_.slot), store::Prop(vpct));
    const store::RowWriter out(row);
    return read_block([&](Int comp) {
             Real v = 0.0;
             const bool read = value_from(line_, kBreakdownValueColumn, v);
             if (read && below_threshold(v)) out.put(store::Comp(comp), v);
             if (heard_.active()) heard_.value(line_, kBreakdownValueColumn, comp, vpct, read, v);
           }) != BlockEnd::eof;
  }

  Int look_up_vpct() {
    static const FixedText<20> name("VPCT");
    const std::optional<store::Prop> found = find_property(a_.store.registry, name.view());
    const Int index = found ? found->n : 0;
    if (debug_wanted(a_.report_format)) write_lookup_debug(a_.history_unit, a_.file, name, index);
    if (!found) write_property_not_found(name.trimmed());
    return index;
  }

  bool section2() {
    if (!find_line(
            unit_, line_, [](const AssayLine& l) { return l.holds(kTitleColumn, kPhysicalTitle); },
            heard_))
      return false;
    if (!find_line(unit_, line_, is_component_header, heard_)) return false;
    std::array<Int, 2> props{};
    take_header(a_.store.registry, line_, kPhysicalColumns, props, heard_);
    const std::array<store::Row, 2> rows = rows_of(props);
    const std::array<store::RowWriter, 2> out = writers_of(rows);
    return read_block([&](Int comp) { store_columns(comp, kPhysicalColumns, props, out); }) !=
           BlockEnd::eof;
  }

  void section3() {
    if (!find_line(
            unit_, line_, [](const AssayLine& l) { return l.holds(kTitleColumn, kSummaryTitle); },
            heard_))
      return;
    std::array<Int, 5> props{};
    for (;;) {
      if (!find_line(
              unit_, line_,
              [](const AssayLine& l) { return is_end_line(l) || is_component_header(l); }, heard_))
        return;
      if (is_end_line(line_)) return;
      take_header(a_.store.registry, line_, kSummaryColumns, props, heard_);
      const std::array<store::Row, 5> rows = rows_of(props);
      const std::array<store::RowWriter, 5> out = writers_of(rows);
      const BlockEnd end =
          read_block([&](Int comp) { store_columns(comp, kSummaryColumns, props, out); }, true);
      if (end != BlockEnd::blank) return;
    }
  }

  // The rows of the header's properties (index 0 reaches nothing).
  template <std::size_t N>
  std::array<store::Row, N> rows_of(const std::array<Int, N>& props) const {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
      return std::array<store::Row, N>{pin_.row(store::Slot(a_.slot), store::Prop(props[K]))...};
    }
    (std::make_index_sequence<N>{});
  }

  // A writer for each row.
  template <std::size_t N>
  static std::array<store::RowWriter, N> writers_of(const std::array<store::Row, N>& rows) {
    return [&]<std::size_t... K>(std::index_sequence<K...>) {
      return std::array<store::RowWriter, N>{store::RowWriter(rows[K])...};
    }
    (std::make_index_sequence<N>{});
  }

  // Values of the columns the line reaches, left to right, each stored
  // right after it is read; a listener is told of them all in one call. A
  // column the line does not reach is blank, and a blank field holds no
  // number: without a listener, which is told only of the fields the line
  // reaches, the line's length changes nothing and is not asked for.
  template <std::size_t N>
  void store_columns(Int comp, const std::array<std::size_t, N>& starts,
                     const std::array<Int, N>& props, const std::array<store::RowWriter, N>& rows) {
    const std::size_t len = heard_.active() ? line_.length() : AssayLine::kWidth;
    std::array<AssayValue, kListening ? N : 1> got;
    std::size_t reached = 0;
    for (std::size_t k = 0; k < N; ++k) {
      if (len < starts[k]) break;
      Real v = 0.0;
      const bool read = value_from(line_, starts[k], v);
      if (heard_.active()) got[reached++] = {static_cast<Int>(starts[k]), props[k], v, read};
      if (!read) continue;
      if (below_threshold(v) && props[k] != 0) rows[k].put(store::Comp(comp), v);
    }
    if (heard_.active() && reached > 0) heard_.values(line_, comp, {got.data(), reached});
  }

  // Reads the data lines of a block, handing each line's component number to
  // `take`. The block ends at a line blank in columns 1-10, after the most
  // lines a block holds, at a line that cannot be read, at the end of the
  // file, or (in section 3, with_end_line) at the end line.
  template <typename Take>
  BlockEnd read_block(Take take, bool with_end_line = false) {
    for (Int n = 0; n < kMaxDataLines; ++n) {
      const AssayLine::Read r = line_.read_from(unit_);
      if (r == AssayLine::Read::eof) return BlockEnd::eof;
      if (r == AssayLine::Read::error) {
        if (heard_.active()) heard_.skipped(line_, r, AssaySkip::ended);
        return BlockEnd::error;
      }
      if (with_end_line && is_end_line(line_)) return BlockEnd::end_line;
      if (line_.blank(1, kBlankEnd)) {
        if (heard_.active()) heard_.skipped(line_, r, AssaySkip::ended);
        return BlockEnd::blank;
      }
      take(component_at(line_, kIdColumn, index_, nerr_, heard_));
    }
    return BlockEnd::limit;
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

AssayStatus RTX_ASSAYSEC(AssayReadArgs& a) {
  return read_with_or_without_listener<SectionReader>(a);
}

}  // namespace rtx
