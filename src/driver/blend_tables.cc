#include "driver/blend_tables.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assay/custpval.h"
#include "common/field_format.h"
#include "common/free_form.h"
#include "driver/rule_text.h"
#include "host/host.h"

namespace rtx::driver {

namespace {

constexpr Int kTableSlots = kMaxBlend + 1;

const std::string& table_rule() {
  static const std::string rule = FreeLine().text(rule_text(1, 43, '=')).str();
  return rule;
}

void write_table_heading(Int NH, const FixedText<20>& name) {
  std::string heading = " >>>>> BLEND PROPERTY:   ";
  heading.append(name.first(8));
  host::write_line(NH, FreeLine().text(heading).str());
}

// Per crude slot, the property's row of values.
using SlotRows = std::array<store::Row, kTableSlots>;

SlotRows rows_of(const store::Pin& pin, Int prop) {
  return [&]<std::size_t... K>(std::index_sequence<K...>) {
    return SlotRows{pin.row(store::Slot(static_cast<Int>(K) + 1), store::Prop(prop))...};
  }
  (std::make_index_sequence<kTableSlots>{});
}

// The record of one component: its identifier, then the 51 values, each
// read from its row or, where the row gives none, by a GET (which writes
// its failure block); false when some value was not given. The item list and the text are reused
// from record to record.
bool write_component_record(const RunStorage& rs, Int c, Int prop, const SlotRows& rows,
                            std::vector<fmt::Item>& items, std::string& out) {
  static const fmt::Layout layout = fmt::Layout::parse("1X 2A4 / (9X 6G12.5)");
  const CompId& id = rs.COMPNAME[c - 1];
  const Int comp = rs.COMP_ID[c - 1];
  items.clear();
  items.emplace_back(id.half(0));
  items.emplace_back(id.half(1));
  bool complete = true;
  for (Int slot = 1; slot <= kTableSlots; ++slot) {
    if (const std::optional<Real> v = rows[slot - 1].get(store::Comp(comp))) {
      items.emplace_back(*v);
      continue;
    }
    const std::optional<Real> v =
        get_or_report(store::Slot(slot), store::Comp(comp), store::Prop(prop));
    complete = complete && v.has_value();
    items.emplace_back(v.value_or(kMissingValue));
  }
  out.clear();
  layout.write(items, out);
  host::write_lines(rs.NH, out);
  return complete;
}

// Components whose values share the store's cache lines: the lines of the
// next group are fetched while the records of this one are written.
constexpr Int kPrefetchGroup = store::kRowNeighbours;

void prefetch_records(const RunStorage& rs, Int c, const SlotRows& rows) {
  if (c > rs.NCOMP) return;
  const store::Comp comp(rs.COMP_ID[c - 1]);
  for (const store::Row& row : rows) row.prefetch(comp);
}

}  // namespace

bool write_blend_tables(const RunStorage& rs, const store::Pin& pin) {
  bool complete = true;
  std::vector<fmt::Item> items;
  items.reserve(2 + kTableSlots);
  std::string out;
  for (Int p = 1; p <= rs.NPROP; ++p) {
    host::write_line(rs.NH, table_rule());
    write_table_heading(rs.NH, rs.PROPNAME[p - 1]);
    const Int prop = rs.PROP_ID[p - 1];
    const SlotRows rows = rows_of(pin, prop);
    for (Int c = 1; c <= rs.NCOMP; ++c) {
      if ((c - 1) % kPrefetchGroup == 0) prefetch_records(rs, c + kPrefetchGroup, rows);
      if (!write_component_record(rs, c, prop, rows, items, out)) complete = false;
    }
  }
  host::write_line(rs.NH, table_rule());
  return complete;
}

}  // namespace rtx::driver
