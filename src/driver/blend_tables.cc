#include "driver/blend_tables.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "assay/custpval.h"
#include "common/cpu.h"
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

// A record as the layout "1X 2A4 / (9X 6G12.5)" writes it, composed in
// place: the identifier on a line of its own, then the values six to a
// line, each line opened by nine blanks. A DEBUG run writes one for every
// property and component.
constexpr std::size_t kIndent = 9;
constexpr Int kValuesPerLine = 6;
constexpr int kValueWidth = 12;
constexpr int kValueDigits = 5;
constexpr std::size_t kValueLines = (kTableSlots + kValuesPerLine - 1) / kValuesPerLine;
constexpr std::size_t kRecordBytes =
    1 + 8 + 1 + kValueLines * (kIndent + 1) + kTableSlots * static_cast<std::size_t>(kValueWidth);
using RecordText = std::array<char, kRecordBytes>;

// The record of one component: its identifier, then the 51 values, each
// read from its row or, where the row gives none, by a GET (which writes
// its failure block); false when some value was not given. The text is
// reused from record to record.
bool write_component_record(const RunStorage& rs, Int c, Int prop, const SlotRows& rows,
                            RecordText& text) {
  const CompId& id = rs.component_names[c - 1];
  const Int comp = rs.component_ids[c - 1];
  char* p = text.data();
  *p++ = ' ';
  fmt::write_A(p, id.half(0), 4);
  fmt::write_A(p + 4, id.half(1), 4);
  p += 8;
  *p++ = '\n';
  // The values first, then the text: no store into the text comes between
  // the reads of the rows.
  std::array<Real, kTableSlots> values;
  bool complete = true;
  for (Int slot = 1; slot <= kTableSlots; ++slot) {
    if (const std::optional<Real> v = rows[slot - 1].get(store::Comp(comp))) {
      values[slot - 1] = *v;
    } else {
      const std::optional<Real> got =
          get_or_report(rs.store.values, store::Slot(slot), store::Comp(comp), store::Prop(prop));
      complete = complete && got.has_value();
      values[slot - 1] = got.value_or(kMissingValue);
    }
  }
  // Full lines of six, then the last line's rest.
  const Real* value = values.data();
  for (Int line = 0; line < kTableSlots / kValuesPerLine; ++line) {
    std::memset(p, ' ', kIndent);
    p += kIndent;
    for (Int i = 0; i < kValuesPerLine; ++i, p += kValueWidth)
      fmt::write_G<kValueWidth, kValueDigits>(p, *value++);
    *p++ = '\n';
  }
  if constexpr (kTableSlots % kValuesPerLine != 0) {
    std::memset(p, ' ', kIndent);
    p += kIndent;
    for (Int i = 0; i < kTableSlots % kValuesPerLine; ++i, p += kValueWidth)
      fmt::write_G<kValueWidth, kValueDigits>(p, *value++);
    *p++ = '\n';
  }
  host::write_lines(rs.history_unit,
                    std::string_view(text.data(), static_cast<std::size_t>(p - text.data())));
  return complete;
}

// Per crude slot, the values of the property's row (component 1's
// first); all given when every row has its values.
using SlotValues = std::array<store::Values, kTableSlots>;

bool values_of(const SlotRows& rows, SlotValues& values) {
  for (std::size_t s = 0; s < kTableSlots; ++s) {
    values[s] = rows[s].values();
    if (!values[s]) return false;
  }
  return true;
}

// A line of N values of consecutive slots, at index i of each row, in
// G12.5 after the line's indent; returns the line's end. Unrolled, so that
// each field's column and row are constants.
template <std::size_t N>
RTX_ALWAYS_INLINE char* put_value_line(char* p, const store::Values* values, Int i) {
  static constexpr char kIndentText[kIndent] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::memcpy(p, kIndentText, kIndent);
  p += kIndent;
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (fmt::write_G<kValueWidth, kValueDigits>(p + K * kValueWidth, values[K][i]), ...);
  }
  (std::make_index_sequence<N>{});
  return p + N * kValueWidth;
}

// The record of one component (in range) whose values all lie in the rows:
// the same lines as write_component_record, read straight from the rows,
// each handed to the unit as it is made.
void write_component_record_fast(const RunStorage& rs, Int c, const SlotValues& values,
                                 RecordText& text) {
  const CompId& id = rs.component_names[c - 1];
  const Int i = rs.component_ids[c - 1] - 1;
  char* const first = text.data();
  first[0] = ' ';
  fmt::write_A<4>(first + 1, id.half(0));
  fmt::write_A<4>(first + 5, id.half(1));
  host::write_line(rs.history_unit, std::string_view(first, 9));
  char* const line = first + 10;
  const store::Values* row = values.data();
  for (Int n = 0; n < kTableSlots / kValuesPerLine; ++n, row += kValuesPerLine) {
    const char* end = put_value_line<kValuesPerLine>(line, row, i);
    host::write_line(rs.history_unit, std::string_view(line, static_cast<std::size_t>(end - line)));
  }
  if constexpr (kTableSlots % kValuesPerLine != 0) {
    const char* end = put_value_line<kTableSlots % kValuesPerLine>(line, row, i);
    host::write_line(rs.history_unit, std::string_view(line, static_cast<std::size_t>(end - line)));
  }
}

// Components whose values share the store's cache lines: the lines of the
// next group are fetched while the records of this one are written.
constexpr Int kPrefetchGroup = store::kRowNeighbours;

void prefetch_records(const RunStorage& rs, Int c, const SlotValues& values) {
  if (c > rs.component_count || !store::Comp(rs.component_ids[c - 1]).valid()) return;
  const Int i = rs.component_ids[c - 1] - 1;
  for (const store::Values& v : values) v.prefetch(i);
}

}  // namespace

bool write_blend_tables(const RunStorage& rs, const store::Pin& pin) {
  bool complete = true;
  RecordText text;
  for (Int p = 1; p <= rs.property_count; ++p) {
    host::write_line(rs.history_unit, table_rule());
    write_table_heading(rs.history_unit, rs.property_names[p - 1]);
    const Int prop = rs.property_ids[p - 1];
    const SlotRows rows = rows_of(pin, prop);
    SlotValues values;
    const bool given = cpu::kFastPaths && values_of(rows, values);
    for (Int c = 1; c <= rs.component_count; ++c) {
      if (given && (c - 1) % kPrefetchGroup == 0) prefetch_records(rs, c + kPrefetchGroup, values);
      if (given && store::Comp(rs.component_ids[c - 1]).valid()) {
        write_component_record_fast(rs, c, values, text);
      } else if (!write_component_record(rs, c, prop, rows, text)) {
        complete = false;
      }
    }
  }
  host::write_line(rs.history_unit, table_rule());
  return complete;
}

}  // namespace rtx::driver
