#include "driver/blend_tables.h"

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "assay/custpval.h"
#include "common/field_format.h"
#include "common/free_form.h"
#include "driver/rule_text.h"
#include "host/host.h"

namespace rtx::driver {

namespace {

constexpr Int TABLE_SLOTS = MAX_BLEND + 1;

const std::string& table_rule() {
  static const std::string rule = FreeLine().text(rule_text(1, 43, '=')).str();
  return rule;
}

void write_table_heading(Int NH, const FixedText<20>& name) {
  std::string heading = " >>>>> BLEND PROPERTY:   ";
  heading.append(name.first(8));
  host::write_line(NH, FreeLine().text(heading).str());
}

// Per crude slot, the property's row of values (value_row), or nullptr
// where each value is a GET.
using SlotRows = std::array<const Int*, TABLE_SLOTS>;

SlotRows rows_of(Int prop) {
  SlotRows rows{};
  for (Int slot = 1; slot <= TABLE_SLOTS; ++slot) rows[slot - 1] = value_row(slot, prop);
  return rows;
}

// The value a GET of (slot, comp, prop) gives, -9999.0 when it gives none;
// read from the row when there is one.
Real table_value(const SlotRows& rows, Int slot, Int comp, Int prop, Int& INFO) {
  const Int* row = rows[slot - 1];
  if (row != nullptr && comp >= 1 && comp <= MAX_COMPS) return std::bit_cast<Real>(row[comp - 1]);
  Real value = MISSING_VALUE;
  RTX_CUSTPVAL("get", slot, comp, prop, value, INFO);
  return value;
}

// The record of one component: its identifier, then the 51 values. The
// item list and the text are reused from record to record.
void write_component_record(const RunStorage& rs, Int c, Int prop, const SlotRows& rows,
                            std::vector<fmt::Item>& items, std::string& out, Int& INFO) {
  static const fmt::Layout layout = fmt::Layout::parse("1X 2A4 / (9X 6G12.5)");
  const CompId& id = rs.COMPNAME[c - 1];
  const Int comp = rs.COMP_ID[c - 1];
  items.clear();
  items.emplace_back(id.half(0));
  items.emplace_back(id.half(1));
  for (Int slot = 1; slot <= TABLE_SLOTS; ++slot)
    items.emplace_back(table_value(rows, slot, comp, prop, INFO));
  out.clear();
  layout.write(items, out);
  host::write_lines(rs.NH, out);
}

// Components whose values share the store's cache lines: the lines of the
// next group are fetched while the records of this one are written.
constexpr Int PREFETCH_GROUP = 8;

void prefetch_records(const RunStorage& rs, Int c, Int prop) {
  if (c > rs.NCOMP) return;
  const Int comp = rs.COMP_ID[c - 1];
  for (Int slot = 1; slot <= TABLE_SLOTS; ++slot) prefetch_value(slot, comp, prop);
}

}  // namespace

void write_blend_tables(const RunStorage& rs, Int& INFO) {
  std::vector<fmt::Item> items;
  items.reserve(2 + TABLE_SLOTS);
  std::string out;
  for (Int p = 1; p <= rs.NPROP; ++p) {
    host::write_line(rs.NH, table_rule());
    write_table_heading(rs.NH, rs.PROPNAME[p - 1]);
    const Int prop = rs.PROP_ID[p - 1];
    // The tables write nothing to the store and allocate nothing, so the
    // rows stay valid through the property's table.
    const SlotRows rows = rows_of(prop);
    for (Int c = 1; c <= rs.NCOMP; ++c) {
      if ((c - 1) % PREFETCH_GROUP == 0) prefetch_records(rs, c + PREFETCH_GROUP, prop);
      write_component_record(rs, c, prop, rows, items, out, INFO);
    }
  }
  host::write_line(rs.NH, table_rule());
}

}  // namespace rtx::driver
